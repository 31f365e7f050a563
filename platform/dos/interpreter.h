// Running command lines: through COMSPEC, or through the built-in interpreter.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/filesystem.h"

namespace ravlo::dos {

// What a command needs from the screen: the terminal handed to a child program and back,
// and CLS.
class Console {
 public:
  virtual ~Console() = default;
  virtual void hand_over() = 0;
  virtual void take_back() = 0;
  virtual void clear_screen() = 0;
};

// A command too long for the interpreter: nothing was run.
class CommandTooLong : public std::runtime_error {
 public:
  CommandTooLong(std::size_t length, std::size_t limit);
  std::size_t length() const { return length_; }
  std::size_t limit() const { return limit_; }

 private:
  std::size_t length_;
  std::size_t limit_;
};

// The interpreter program could not be started at all (COMSPEC naming a missing file).
class InterpreterFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A program as the interpreter starts it for a command line: the host program, its arguments
// (the program's path first) and the host directory it runs in.
struct ProgramStart {
  std::string program;
  std::vector<std::string> arguments;
  std::string directory;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs one command line and waits for it. The exit code is not looked at.
  virtual void run(std::string_view command) = 0;
  // The longest command that can be run.
  virtual std::size_t limit() const = 0;
  bool fits(std::string_view command) const { return command.size() <= limit(); }
  // Why the last command's output could not be written into the file it was redirected to
  // (the host's reason, such as "No space left on device"); empty when it was written, or
  // when the interpreter cannot tell.
  virtual std::string output_error() const { return ""; }
  // What the interpreter said when the last command's program could not be started at all
  // ("Bad command or file name"); empty when it started, or when the interpreter cannot tell
  // (one named by COMSPEC says so on the terminal itself).
  virtual std::string start_error() const { return ""; }
  // True when the interpreter writes and deletes a file by exactly the name it is given;
  // false when it may take a file whose name differs only in letter case, as a DOS
  // interpreter does, so that a name it is to write must be free in every case.
  virtual bool names_files_exactly() const { return false; }
  // The program that running `command` would start, without starting it; nullopt with
  // `problem` when no program would be started (a built-in command, a name that finds
  // nothing) or the interpreter cannot tell.
  virtual std::optional<ProgramStart> program_start(std::string_view command,
                                                    std::string& problem) const {
    (void)command;
    problem = "this command interpreter does not say how it starts a program";
    return std::nullopt;
  }
};

class Interpreter : public CommandRunner {
 public:
  static constexpr std::size_t kComspecLimit = 124;
  // `environment` holds COMSPEC and PATH (the others are passed to children unchanged, from
  // the process's own environment).
  Interpreter(FileSystem& files, Console& console, std::map<std::string, std::string> environment);
  static std::map<std::string, std::string> host_environment();

  void run(std::string_view command) override;
  std::size_t limit() const override;
  // Known for the built-in interpreter's own writes (DIR into a file); a program's or a
  // COMSPEC interpreter's writes are their own.
  std::string output_error() const override { return output_error_; }
  std::string start_error() const override { return start_error_; }
  // The built-in interpreter opens a redirection by its exact name, and DEL of one name
  // deletes that name or nothing; a COMSPEC interpreter may not.
  bool names_files_exactly() const override;
  // Through COMSPEC: COMSPEC with "/C" and the command. Built in: the program the first word
  // names, with the arguments as it gets them (see run).
  std::optional<ProgramStart> program_start(std::string_view command,
                                            std::string& problem) const override;

 private:
  FileSystem& files_;
  Console& console_;
  std::map<std::string, std::string> environment_;
  std::string output_error_;
  std::string start_error_;
};

// The start as one line for a POSIX shell that does the same: in a subshell, into the
// directory, then exec of the program with every argument in single quotes, e.g.
// (cd '/home/ann/doom' && exec '/home/ann/doom/DOOM.EXE' '-WARP' '1' '1' '-DEVPARM').
std::string shell_line(const ProgramStart& start);

// Splits a command line at blanks and tabs; a double-quoted stretch stays in one word and
// loses its quotes.
std::vector<std::string> split_command(std::string_view command);

}  // namespace ravlo::dos
