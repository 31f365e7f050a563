// The file of remembered choices (--remember): its text, readable by a person, and its
// reading, which refuses a file that belongs to another game directory or name, or that is
// damaged. Pure: no file is touched here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlo::program {

// One control's setting: its form and name, what is kept of it ("value" of a check box,
// option button or scroll bar, "item" of a list box, "text" of a text box, "drive", "path"
// of a directory list, "file" of a file list) and the kept text.
struct RememberedControl {
  std::string form;
  std::string control;
  std::string kind;
  std::string value;
  friend bool operator==(const RememberedControl&, const RememberedControl&) = default;
};

struct Remembered {
  std::string game;  // "DOOM" or "DOOM II"; empty when none was chosen
  std::vector<RememberedControl> controls;
  std::vector<std::string> wads;  // the filled WAD slots, the first slot first
  friend bool operator==(const Remembered&, const Remembered&) = default;
};

// What an empty WAD slot shows: never a WAD of the file.
inline constexpr std::string_view kEmptyWadSlot = "None";

// The file text. `game_directory` (a host path) and `name` are written into it, so that a
// file that belongs elsewhere is known as foreign.
std::string remembered_text(const Remembered& remembered, std::string_view game_directory,
                            std::string_view name);
// The choices in such a text; nullopt with a one-line `problem` for a foreign or
// malformed one.
std::optional<Remembered> parse_remembered(std::string_view text, std::string_view game_directory,
                                           std::string_view name, std::string& problem);

}  // namespace ravlo::program
