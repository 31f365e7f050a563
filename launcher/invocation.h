// What the command line asks of Ravlo: the full-screen program, or a text and an end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravlo::program {

struct Invocation {
  enum class Request { kRun, kHelp, kVersion, kUnknownArgument };
  Request request = Request::kRun;
  std::string unknown_argument;  // the first argument not understood, for kUnknownArgument
};

// Reads the arguments after the program's name. No arguments runs the program; any argument
// that is neither --help nor --version makes the whole command line a mistake.
Invocation read_invocation(const std::vector<std::string_view>& arguments);

// The release as users see it, e.g. "2.5.a": in the main window and in --version.
std::string_view release();

std::string usage_text();    // --help
std::string version_text();  // --version
// One line for standard error; the argument is shown with its control characters escaped,
// so that it cannot drive the terminal.
std::string unknown_argument_text(std::string_view argument);

}  // namespace ravlo::program
