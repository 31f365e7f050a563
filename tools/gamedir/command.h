// What the parts of the ravlo-gamedir command share: its name in messages, how it ends early,
// what it finds installed (for --list and for the directory it makes), and the making of
// that directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedir/iwad.h"
#include "tools/gamedir/places.h"

namespace ravlo::gamedir::cli {

inline constexpr std::string_view kMe = "ravlo-gamedir";

// Ends the program with `status`; main catches it, so that everything is cleaned up.
struct Exit {
  int status;
};

// The supported ports' names, `separator` between them.
std::string ports_listed(std::string_view separator = " ");

// Every executable `name` in the port folders, each path once.
std::vector<std::string> find_programs(std::string_view name);

// The IWADs of a family in the order they are taken: by the preference of their game,
// then in the order they were found.
std::vector<const FoundIwad*> in_preference(const Search& search, Family family);

// "A, B and C" (or "A, B or C").
std::string titles_of(const std::vector<std::string>& titles, std::string_view last = " and ");

// --list: the supported ports and the IWADs found, and which one each game takes; `verbose`
// adds the files passed over and the places looked in.
void list(bool verbose);

// The choices the options make; an empty one takes the default.
struct Choices {
  std::string port, doom, doom2, game_dir;
};

// Makes the game directory `choices.game_dir`: DOOM.EXE and DOOM2.EXE for the games an IWAD
// is found for, and SETUP.EXE. Ends the program (Exit) when it cannot.
void make_game_dir(const Choices& choices);

}  // namespace ravlo::gamedir::cli
