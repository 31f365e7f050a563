/*
 * Links the session held by the registry with the remembered choices and the printed command line.
 * Each remember function does nothing when there is no session or the part it needs is unset.
 * Restoring the choices uses them up, so the game's focus has to be restored before that. Failures
 * become notes in the session.
 */
#include "launcher/session.h"

#include "platform/app/app.h"
#include "platform/dos/interpreter.h"

namespace ravlo::program {

Session* session_of(const forms::Registry& registry) {
  // Yields nullptr both when the registry holds no state and when the state is of another type.
  return dynamic_cast<Session*>(registry.program_state());
}

void restore_remembered_game(forms::Registry& registry) {
  const Session* session = session_of(registry);
  if (session == nullptr || !session->remembered) return;
  focus_remembered_game(registry, *session->remembered);
}

void restore_remembered_choices(forms::Registry& registry) {
  Session* session = session_of(registry);
  if (session == nullptr || !session->remembered) return;
  for (std::string& note : restore_choices(registry, *session->remembered)) {
    session->notes.push_back(std::move(note));
  }
  // Put back once: a second game choice cannot come, but a later call must not repeat it.
  session->remembered.reset();
}

void save_remembered_choices(forms::Registry& registry) {
  Session* session = session_of(registry);
  if (session == nullptr || !session->memory) return;
  std::string problem;
  if (!session->memory->write(collect_choices(registry), problem)) {
    session->notes.push_back("the choices were not saved: " + problem);
  }
}

void print_instead_of_running(forms::Registry& registry, Session& session,
                              const std::string& command) {
  if (!session.print_for_shell) {
    // Stored before the program is ended, because end_program must not return: the code below
    // relies on that, and would otherwise go on to the shell form.
    session.printed_command = command;
    registry.end_program(0);
  }
  std::string problem;
  const std::optional<dos::ProgramStart> start =
      app::interpreter_of(registry).program_start(command, problem);
  if (!start) {
    session.notes.push_back("the command line has no form for sh: " + problem);
    registry.end_program(1);
  }
  session.printed_command = dos::shell_line(*start);
  registry.end_program(0);
}

}  // namespace ravlo::program
