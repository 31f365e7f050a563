// Saves one set of remembered choices as the run button does, and nothing else, so that a
// test can hold its system calls (strace) and run two saves into each other:
//
//   remember_saver STATE_DIRECTORY GAME_DIRECTORY NAME GAME
//
// GAME ("DOOM" or "DOOM II") is what is saved. Writes nothing before the save; then says
// "saved", or "not saved: PROBLEM", and ends with status 0 or 1.
#include <unistd.h>

#include <string>

#include "launcher/remembered.h"
#include "platform/signals/signals.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const ravlo::program::MemoryFile memory(argv[1], argv[2], argv[3]);
  ravlo::program::Remembered choices;
  choices.game = argv[4];
  std::string problem;
  const bool saved = memory.write(choices, problem);
  ravlo::signals::write_all(STDOUT_FILENO, saved ? "saved\n" : "not saved: " + problem + "\n");
  return saved ? 0 : 1;
}
