// Ravlo in the terminal: the forms over the ncurses back end, commands through COMSPEC or the
// built-in interpreter, the host's file system as DOS drives.
#include <exception>
#include <iostream>
#include <string>

#include "launcher/program.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/terminal/ncurses_backend.h"

int main() {
  using namespace ravlo;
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
  if (!outcome.error.empty()) {
    std::cerr << "ravlo: " << outcome.error << '\n';
    return 1;
  }
  return outcome.status;
}
