// The whole program in a test session: started in a game directory, taken past the About
// window, and run to the end with the run button.
#pragma once

#include <string>

#include "tests/support/ui.h"

namespace ravlo::testing {

enum class Game { kDoom, kDoom2 };

// Defines the program's forms and starts it: the About window is up.
void start_program(Ui& ui);

// Puts the game's executable (a stand-in) into `game_directory`, which must be the program's
// current directory and is made if need be, starts the program and presses the game's button
// in the About window, so that the main window is up.
void start_in(Ui& ui, Game game, const std::string& game_directory);

// The same in ui.root(), for a session whose current directory is that root (the default).
void start_for(Ui& ui, Game game);

// Presses the run button and returns the command line the program then ran.
std::string run_game(Ui& ui);

}  // namespace ravlo::testing
