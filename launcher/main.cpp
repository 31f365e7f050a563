// Ravlo in the terminal: the forms over the ncurses back end, commands through COMSPEC or the
// built-in interpreter, the host's file system as DOS drives.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/invocation.h"
#include "launcher/program.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/terminal/ncurses_backend.h"

namespace {

// Writes the text to standard output; a failed write (a full disk, a closed pipe) is an error.
int print(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  std::cerr << "ravlo: cannot write to standard output\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ravlo;
  // --help, --version and mistakes are answered before anything touches the terminal.
  const program::Invocation invocation = program::read_invocation(
      std::vector<std::string_view>(argv + std::min(argc, 1), argv + argc));
  switch (invocation.request) {
    case program::Invocation::Request::kHelp:
      return print(program::usage_text());
    case program::Invocation::Request::kVersion:
      return print(program::version_text());
    case program::Invocation::Request::kUnknownArgument:
      std::cerr << program::unknown_argument_text(invocation.unknown_argument);
      return 2;
    case program::Invocation::Request::kRun:
      break;
  }

  app::Outcome outcome;
  try {
    // The back end is destroyed at the end of this block, before any message is printed, so
    // that the message lands on a restored terminal.
    terminal::NcursesBackend backend;
    dos::FileSystem files = dos::FileSystem::from_host();
    app::App app(backend, files, dos::Interpreter::host_environment());
    program::define_forms(app.registry());
    outcome = app.run(program::kMainForm);
  } catch (const std::exception& error) {
    outcome = {1, error.what()};
  }
  if (!outcome.farewell.empty()) std::cerr << outcome.farewell << '\n';
  if (!outcome.error.empty()) {
    std::cerr << "ravlo: " << outcome.error << '\n';
    return 1;
  }
  return outcome.status;
}
