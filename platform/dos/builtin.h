// The commands the built-in interpreter carries out itself (DIR, DEL, ERASE and CLS), and how
// it finds and starts a program. Not part of the layer's interface.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"

namespace ravlo::dos::detail {

inline constexpr std::string_view kBadCommand = "Bad command or file name";

// The host path of a program, COMSPEC or a redirection target: a path starting with '/' is
// the host's own; anything else is a DOS path.
std::optional<std::string> host_path_of(const FileSystem& files, const std::string& path);

// The program a command's first word names: a word with a directory (a DOS path, or a host
// path starting with '/') is looked for only there, any other in the current directory and
// then on PATH.
std::optional<std::string> find_program(const FileSystem& files,
                                        const std::map<std::string, std::string>& environment,
                                        const std::string& word);

// A program's arguments (its own path first) as it gets them: each DOS path on a known drive
// as its host path, every other word as it is.
std::vector<std::string> program_arguments(const FileSystem& files, const std::string& program,
                                           const std::vector<std::string>& words);

// True for a first word that the built-in interpreter carries out itself, as Builtin::run
// tells them ("DIR/B" is DIR with its switch written against it).
bool is_builtin(std::string_view first);

// Runs one command line without COMSPEC: a built-in command, or the program its first word
// names. Records why the output could not be written or the program not started, as the
// Interpreter tells them.
void run_builtin(FileSystem& files, Console& console,
                 const std::map<std::string, std::string>& environment, std::string& output_error,
                 std::string& start_error, std::string_view command);

}  // namespace ravlo::dos::detail
