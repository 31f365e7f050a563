// What this run of Ravlo was asked on its command line, and what it hands back when it ends:
// the registry holds it as the program's state beyond its controls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/remembered.h"
#include "platform/forms/registry.h"

namespace ravlo::program {

class Session : public forms::ProgramState {
 public:
  // --print: the run button hands its command line back instead of running it; with
  // --print=sh, as the line for a POSIX shell that starts what the interpreter would.
  bool print = false;
  bool print_for_shell = false;
  std::optional<std::string> printed_command;
  // --remember: where the choices are kept, and those read at start (nothing read: fresh).
  std::optional<MemoryFile> memory;
  std::optional<Remembered> remembered;
  // Lines for standard error once the terminal is restored.
  std::vector<std::string> notes;
};

// The session the registry holds, or nullptr (a program started without one, as in tests).
Session* session_of(const forms::Registry& registry);

// At start, with the About window up: the remembered game's button takes the focus.
void restore_remembered_game(forms::Registry& registry);
// Once the game is chosen and the main window shows: every remembered choice is put back.
void restore_remembered_choices(forms::Registry& registry);
// When the game is run (or its command line printed): the choices are saved.
void save_remembered_choices(forms::Registry& registry);
// --print: hands back the line to print for the game's command line, in the form asked
// for, and ends the program (status 1 with a note when the shell form has no program).
[[noreturn]] void print_instead_of_running(forms::Registry& registry, Session& session,
                                           const std::string& command);

}  // namespace ravlo::program
