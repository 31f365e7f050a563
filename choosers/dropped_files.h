// Files dropped on the terminal: a terminal emulator pastes a file dragged onto it as its
// path, shell-quoted, or as a file:// URI.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/filesystem.h"

namespace ravlo::program::choosers {

// The host paths a paste names, in order: words split at blanks and line breaks as a POSIX
// shell splits them ('single', "double" quotes and backslashes), each either a path or a
// file:// URI of this machine (percent escapes decoded). A relative path is taken from
// `host_current_directory`. Words that are neither (other URIs, empty words) are left out.
std::vector<std::string> dropped_file_paths(std::string_view pasted,
                                            std::string_view host_current_directory);

// Why a dropped file does not go into a slot, as the message names it ("REASON - PATH").
inline constexpr std::string_view kNotAFileHere = "Not a file of this machine";
inline constexpr std::string_view kNotAWad = "Not a WAD file";
inline constexpr std::string_view kUnnameable = "Name cannot be passed to the game";
inline constexpr std::string_view kHiddenFile = "Hidden file";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kNotAFile = "Not a file";
inline constexpr std::string_view kMainWad = "The game's own WAD, always loaded";
inline constexpr std::string_view kNoEmptySlot = "No empty slot";

// A file a paste names, as the add button takes a file: its DOS directory and name; or, in
// `left_out`, why it cannot be added (a host path that no DOS path can name, a name the
// file lists do not show). `dropped` is the path (or the word) as the paste gave it.
struct DroppedWad {
  std::string dropped;
  std::string directory;
  std::string name;
  std::string_view left_out;
};

// Every path (or URI of another kind) a paste names, in order: each ".WAD" file (in any
// case) that exists where the file lists could show it with its DOS directory and name,
// each other one with why it is left out.
std::vector<DroppedWad> dropped_wads(const dos::FileSystem& files, std::string_view pasted);

// What a paste left out and why, one line each ("Not a WAD file - /home/ann/notes.txt"),
// under a heading, for a message box: a path too long for its line shows its end after
// "...", and past the lines a box can show, the rest are counted.
std::string left_out_message(const std::vector<std::pair<std::string, std::string_view>>& left_out);

}  // namespace ravlo::program::choosers
