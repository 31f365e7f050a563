// The network game of a wrapper given -NET with two players or more: join a game waiting
// for players, or host one, the same for every player, as ravlo-gamedir(1) tells.
//
// The wrapper translates Ravlo's switches and then runs
//   ravlo-gamedir --net-game --name DOOM2.EXE --game doom2 --players 2 -- PORT ARGS...
// which looks for a game, says what it found and runs the port to join it (-connect) or
// to host one (-privateserver -nodes N -servername ...).
#pragma once

#include <string>
#include <vector>

#include "tools/gamedir/iwad.h"

namespace ravlo::gamedir {

struct NetGameRequest {
  std::string name;  // DOOM.EXE or DOOM2.EXE, as the messages begin
  Family family = Family::kDoom;
  int players = 2;
  std::vector<std::string> command;  // the port and its arguments, without -NET's words
};

// Runs the network game; the port's exit status (128 + N when signal N ended it).
int play_net_game(const NetGameRequest& request);

// This program's own absolute path, as the wrappers run it again for -NET; empty when it
// cannot be told or holds a line break.
std::string own_program_path();

// The words after --net-game; 2 with a message on standard error when they are wrong.
int net_game_main(const std::vector<std::string>& args);

}  // namespace ravlo::gamedir
