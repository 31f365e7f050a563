// Where the game data is: the folders the ports and the distributions use, the stores'
// installations (Steam, GOG by Heroic or by hand), and what each file in them is.
#pragma once

#include <string>
#include <vector>

#include "tools/gamedir/iwad.h"

namespace ravlo::gamedir {

// What the search reads from the environment; the system's folders are below `root`.
struct Environment {
  std::string home, root, doomwaddir, doomwadpath, xdg_data_home, xdg_data_dirs, xdg_config_home;
  static Environment from_process();
};

// A folder to look in: `subfolders` adds its first level of folders, and `deeper` folders
// below it by their relative paths (names in any case).
struct Place {
  std::string folder;
  std::string origin;  // as --list says where an IWAD came from
  bool subfolders = false;
  std::vector<std::string> deeper;
};

// A place looked for, as --list names it when it finds nothing.
struct Looked {
  std::string where;
  std::string origin;
  bool there = false;
};

struct FoundIwad {
  std::string path;
  std::string origin;
  const GameRule* game = nullptr;
};

struct SkippedFile {
  std::string path;
  std::string origin;
  std::string reason;
};

struct Search {
  std::vector<FoundIwad> iwads;  // in the order found
  std::vector<SkippedFile> skipped;
  std::vector<Looked> looked;
};

// Every file of every place, read as far as its directory, each file once.
Search search_iwads(const Environment& environment);

}  // namespace ravlo::gamedir
