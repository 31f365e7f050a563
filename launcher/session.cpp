/*
 * Carries remembered choices from one run to the next. The session comes from the registry; its
 * remembered set first steers the focus, then refills the controls, and the current choices are
 * written out when asked. Without a session, or the optional part a step needs, that step does
 * nothing.
 */
#include "launcher/session.h"

namespace ravlo::program {

Session* session_of(const forms::Registry& registry) {
  // The cast also gives nullptr for program state of another type.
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

}  // namespace ravlo::program
