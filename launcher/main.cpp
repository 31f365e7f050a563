// Ravlo in the terminal: the forms over the terminal back end, commands through COMSPEC or the
// built-in interpreter, the host's file system as DOS drives.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/invocation.h"
#include "launcher/program.h"
#include "launcher/remembered.h"
#include "launcher/session.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/signals/signals.h"
#include "platform/terminal/terminal_backend.h"

namespace {

// What Ravlo says at its end goes straight to the descriptor: the program holds no streams,
// which keeps the C++ runtime's locale and stream machinery out of the binary.
void complain(std::string_view text) { ravlo::signals::write_all(STDERR_FILENO, text); }

// Writes the text to standard output; a failed write (a full disk, a closed pipe) is an error.
int print(const std::string& text) {
  if (ravlo::signals::write_all(STDOUT_FILENO, text) == 0) return 0;
  complain("ravlo: cannot write to standard output\n");
  return 1;
}

int forget(const std::string& name) {
  std::string problem;
  const std::optional<ravlo::program::MemoryFile> memory =
      ravlo::program::MemoryFile::for_current_directory(name, problem);
  if (memory && memory->remove(problem)) return 0;
  complain(ravlo::program::note_text(problem));
  return 1;
}

// With --print and a standard output that is not a terminal (a pipe, a file), the screen
// goes to the controlling terminal instead, as interactive filters do: the terminal is put
// where the back end looks for it, and the real standard output is kept for the command
// line. Returns the descriptor to print on, or -1 with `problem`.
int keep_standard_output(std::string& problem) {
  if (::isatty(STDOUT_FILENO)) return STDOUT_FILENO;
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    problem = "standard output is closed: there is nowhere to print the command line";
    return -1;
  }
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) {
    problem = std::string(
                  "standard output is not a terminal, and there is no terminal to "
                  "draw on (/dev/tty: ") +
              std::strerror(errno) + ")";
    return -1;
  }
  const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (kept < 0 || ::dup2(terminal, STDOUT_FILENO) < 0) {
    problem =
        std::string("cannot put the terminal in place of standard output: ") + std::strerror(errno);
    ::close(terminal);
    return -1;
  }
  ::close(terminal);
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ravlo;
  // --help, --version, --forget and mistakes are answered before anything touches the
  // terminal.
  const program::Invocation invocation = program::read_invocation(
      std::vector<std::string_view>(argv + std::min(argc, 1), argv + argc));
  switch (invocation.request) {
    case program::Invocation::Request::kHelp:
      return print(program::usage_text());
    case program::Invocation::Request::kVersion:
      return print(program::version_text());
    case program::Invocation::Request::kUnknownArgument:
      complain(program::unknown_argument_text(invocation.unknown_argument));
      return 2;
    case program::Invocation::Request::kBadArgument:
      complain(program::bad_argument_text(invocation.problem));
      return 2;
    case program::Invocation::Request::kForget:
      return forget(invocation.forget);
    case program::Invocation::Request::kRun:
      break;
  }

  program::Session session;
  session.print = invocation.print;
  session.print_for_shell = invocation.print_for_shell;
  int command_output = STDOUT_FILENO;
  if (session.print) {
    std::string problem;
    command_output = keep_standard_output(problem);
    if (command_output < 0) {
      complain(ravlo::program::note_text(problem));
      return 1;
    }
  }
  if (!invocation.remember.empty()) {
    std::string problem;
    session.memory = program::MemoryFile::for_current_directory(invocation.remember, problem);
    if (session.memory) session.remembered = session.memory->read(problem);
    if (!session.remembered) session.notes.push_back(problem + "; started fresh");
  }

  const bool screen_reader =
      invocation.screen_reader || program::screen_reader_wanted(std::getenv("RAVLO_SCREEN_READER"));
  app::Outcome outcome;
  try {
    // The back end is destroyed at the end of this block, before any message is printed, so
    // that the message lands on a restored terminal.
    terminal::TerminalBackend backend(screen_reader);
    dos::FileSystem files = dos::FileSystem::from_host();
    app::App app(backend, files, dos::Interpreter::host_environment());
    app.speak(screen_reader);
    program::define_forms(app.registry());
    app.registry().set_program_state(&session);
    outcome = app.run(program::kMainForm);
  } catch (const std::exception& error) {
    outcome = {1, error.what()};
  }
  for (const std::string& note : session.notes) complain(program::note_text(note));
  if (!outcome.error.empty()) {
    // The message may name a path the user's files gave: shown, never obeyed.
    complain(program::note_text(outcome.error));
    return 1;
  }
  if (!session.print) return outcome.status;
  // Printing, only the run button's end is a success: Exit, a missing game and the rest
  // print nothing, so that a script does not go on with an empty command.
  if (!session.printed_command) return 1;
  if (const int error = signals::write_all(command_output, *session.printed_command + "\n")) {
    complain(std::string("ravlo: cannot write to standard output: ") + std::strerror(error) + "\n");
    return 1;
  }
  return 0;
}
