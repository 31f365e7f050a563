// What the command line asks of Ravlo: the full-screen program, or a text and an end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravlo::program {

struct Invocation {
  enum class Request { kRun, kHelp, kVersion, kForget, kUnknownArgument, kBadArgument };
  Request request = Request::kRun;
  std::string unknown_argument;  // the first argument not understood, for kUnknownArgument
  std::string problem;           // what is wrong with an argument, for kBadArgument
  // --print: the run button writes the game's command line to standard output instead.
  bool print = false;
  // --print=sh: as a line for a POSIX shell on this host, in place of the DOS command line.
  bool print_for_shell = false;
  // --screen-reader: the forms are shown in words, for screen readers and braille displays.
  bool screen_reader = false;
  // --remember[=NAME]: the choices kept under this name; empty when not asked for.
  std::string remember;
  std::string forget;  // --forget[=NAME], for kForget
};

inline constexpr std::string_view kDefaultMemoryName = "last";

// Reads the arguments after the program's name. No arguments runs the program as it always
// did. --help and --version answer at once; --print and --remember go with the full screen;
// --forget ends at once and goes with nothing but --help. Any other argument makes the whole
// command line a mistake.
Invocation read_invocation(const std::vector<std::string_view>& arguments);

// Whether the environment variable RAVLO_SCREEN_READER, with this value (nullptr: unset),
// asks for the screen-reader mode: any value but an empty one and "0".
bool screen_reader_wanted(const char* value);

// Whether NAME is fit to name remembered choices: 1 to 64 letters, digits, "-", "_" and ".",
// not starting with "."; it becomes part of a file name.
bool valid_memory_name(std::string_view name);

// The release as users see it, e.g. "2.5.a": in the main window and in --version.
std::string_view release();

std::string usage_text();    // --help
std::string version_text();  // --version
// One line for standard error; the argument is shown with its control characters escaped,
// so that it cannot drive the terminal.
std::string unknown_argument_text(std::string_view argument);
// One line for standard error about an argument that is known but used wrongly.
std::string bad_argument_text(std::string_view problem);
// One line for standard error at the end of a run (a state file that was not read, a
// remembered file that is gone); the names in it come from outside, so its control characters
// are escaped as an unknown argument's are.
std::string note_text(std::string_view note);

}  // namespace ravlo::program
