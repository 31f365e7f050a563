// Reading a WAD's header and directory, and naming the game its lumps make it: one ordered
// table of rules, the first that matches wins. Nothing beyond the directory is read, and a
// file's name plays no part.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravlo::gamedir {

enum class Family { kDoom, kDoom2 };

// The executable that runs a family's IWADs, and the family's name as the messages say it.
std::string_view executable_of(Family family);
std::string_view family_name(Family family);

// One rule of the table: a WAD whose directory holds every lump of `all` and, where
// `any` is not empty, one of `any`, is the game `title`.
struct GameRule {
  std::string_view title;  // as --list shows it
  Family family;
  std::span<const std::string_view> all;
  std::span<const std::string_view> any;
  std::span<const std::string_view> keys;  // the names --doom and --doom2 accept
  int preference;                          // lower is taken first within the family
  int complevel;                           // the compatibility level of its DOS executable
  bool rerelease;                          // an altered copy of the 2024 re-release
};

// The rules in the order they are tried.
std::span<const GameRule> game_rules();
// The same rules in the order of preference of one family (the first is taken first).
std::vector<const GameRule*> preference_order(Family family);

// A WAD's lump names, in directory order; or why the file is no WAD.
struct WadDirectory {
  bool iwad_header = false;
  std::vector<std::string> lumps;
};
struct WadReading {
  std::optional<WadDirectory> directory;
  std::string problem;  // set when `directory` is not
};

// Reads the header and the directory of the open file `fd` of `size` bytes.
WadReading read_wad_directory(int fd, std::uint64_t size);
// The same from bytes in memory (the tests and the fuzzer).
WadReading read_wad_directory(std::string_view bytes);

// The game a directory makes, or why it makes none.
struct Identity {
  const GameRule* game = nullptr;
  std::string problem;
};
Identity identify(const WadDirectory& directory);

// Reads and identifies the file at `path`: at most its header and its directory are read.
Identity identify_file(const std::string& path);

}  // namespace ravlo::gamedir
