/*
 * Runs a command line in one of two ways, chosen afresh on each call from the stored environment:
 * a non-empty COMSPEC sends the whole line to that program, otherwise the line goes to the
 * built-in interpreter. The same test decides the length limit and whether file names are taken
 * exactly, so these answers agree with what a run will do. A start can also be worked out without
 * running it, and then written as a line for a POSIX shell.
 */
#include "platform/dos/interpreter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dos/builtin.h"
#include "platform/dos/command_line.h"
#include "platform/dos/spawn.h"

namespace ravlo::dos {

namespace {

using detail::child_environment;
using detail::find_program;
using detail::HandOver;
using detail::host_path_of;
using detail::is_builtin;
using detail::kBadCommand;
using detail::parse;
using detail::ParsedCommand;
using detail::program_arguments;
using detail::Redirection;
using detail::spawn_and_wait;
using detail::SpawnResult;

}  // namespace

CommandTooLong::CommandTooLong(std::size_t length, std::size_t limit)
    : std::runtime_error("The command is " + std::to_string(length) +
                         " characters long; the command interpreter takes at most " +
                         std::to_string(limit)),
      length_(length),
      limit_(limit) {}

Interpreter::Interpreter(FileSystem& files, Console& console,
                         std::map<std::string, std::string> environment)
    : files_(files), console_(console), environment_(std::move(environment)) {}

std::map<std::string, std::string> Interpreter::host_environment() {
  std::map<std::string, std::string> environment;
  // A variable that is not set gets no entry, while one set to nothing is stored as an empty
  // string.
  for (const char* name : {"COMSPEC", "PATH"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

namespace {

std::optional<std::string> comspec_of(const std::map<std::string, std::string>& environment) {
  const auto found = environment.find("COMSPEC");
  // An empty COMSPEC counts as none, so the built-in interpreter is used.
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// The host path of the interpreter COMSPEC names, when that is a regular file.
std::optional<std::string> comspec_program(const FileSystem& files, const std::string& comspec) {
  const std::optional<std::string> program = host_path_of(files, comspec);
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes. Execute permission is not
  // tested here; without it the start itself fails, and run reports the host's reason.
  if (!program || ::stat(program->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return program;
}

std::string comspec_not_found(const std::string& comspec) {
  return "Cannot find the command interpreter " + comspec + " named by COMSPEC";
}

}  // namespace

void Interpreter::run(std::string_view command) {
  // This throws before the two error strings are cleared, so after a refused command they still
  // describe the one before it.
  if (command.size() > limit()) throw CommandTooLong(command.size(), limit());
  output_error_.clear();
  start_error_.clear();
  const std::optional<std::string> comspec = comspec_of(environment_);
  if (!comspec)
    return detail::run_builtin(files_, console_, environment_, output_error_, start_error_,
                               command);

  const std::optional<std::string> program = comspec_program(files_, *comspec);
  if (!program) throw InterpreterFailed(comspec_not_found(*comspec));
  SpawnResult result;
  {
    // The block ends this object's life before the result is examined, so the exception below is
    // thrown only after it is gone.
    HandOver terminal(console_);
    // The command stays one unsplit argument after "/C": splitting and quotes are left to the
    // COMSPEC program.
    result = spawn_and_wait(*program, {*program, "/C", std::string(command)},
                            child_environment(environment_), files_.host_current_directory(), {});
  }
  if (!result.started)
    throw InterpreterFailed("Cannot start the command interpreter " + *comspec + ": " +
                            std::strerror(result.error));
}

bool Interpreter::names_files_exactly() const { return !comspec_of(environment_); }

std::optional<ProgramStart> Interpreter::program_start(std::string_view command,
                                                       std::string& problem) const {
  const std::string directory = files_.host_current_directory();
  if (const std::optional<std::string> comspec = comspec_of(environment_)) {
    const std::optional<std::string> program = comspec_program(files_, *comspec);
    if (!program) {
      problem = comspec_not_found(*comspec);
      return std::nullopt;
    }
    return ProgramStart{*program, {*program, "/C", std::string(command)}, directory};
  }
  const ParsedCommand parsed = parse(command);
  if (!parsed.error.empty()) {
    problem = parsed.error;
    return std::nullopt;
  }
  const Redirection& redirection = parsed.redirection;
  // ProgramStart has no place for redirected files, so dropping them here would describe a
  // different command.
  if (redirection.input || redirection.output) {
    problem = "a command with a redirection is not one program's start";
    return std::nullopt;
  }
  // The empty check must come first, since front() on an empty list is undefined; the lookup below
  // relies on it too.
  if (parsed.words.empty() || is_builtin(parsed.words.front())) {
    problem = "the command is not a program's start";
    return std::nullopt;
  }
  const std::optional<std::string> found = find_program(files_, environment_, parsed.words.front());
  if (!found) {
    problem = std::string(kBadCommand);
    return std::nullopt;
  }
  return ProgramStart{
      *found,
      program_arguments(files_, *found,
                        std::vector<std::string>(parsed.words.begin() + 1, parsed.words.end())),
      directory};
}

namespace {

// A word for sh in single quotes, which keep every byte as it is but the single quote itself.
std::string sh_quoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string shell_line(const ProgramStart& start) {
  std::string line = "(cd ";
  line += sh_quoted(start.directory);
  // With "&&" a failed cd stops the line, so the program never starts in the wrong directory. The
  // parentheses keep cd and exec from changing the calling shell.
  line += " && exec";
  // Only the arguments are written, so exec runs whatever the first one names; it has to be the
  // program's path.
  for (const std::string& argument : start.arguments) {
    line += ' ';
    line += sh_quoted(argument);
  }
  return line + ")";
}

std::size_t Interpreter::limit() const {
  if (comspec_of(environment_)) return kComspecLimit;
  // Without COMSPEC the command's words become one program's arguments: keep well inside
  // the host's room for them, and within the longest single argument it takes.
  constexpr std::size_t kLongestArgument = 131072;
  const long room = ::sysconf(_SC_ARG_MAX);
  if (room <= 0) return kLongestArgument;
  // Half the room is left for the environment and the rest: 2097152 gives 1048576, cut to 131072,
  // while 200000 gives 100000.
  return std::min<std::size_t>(static_cast<std::size_t>(room) / 2, kLongestArgument);
}

}  // namespace ravlo::dos
