// Files dropped on the terminal: a terminal emulator pastes a file dragged onto it as its
// path, shell-quoted, or as a file:// URI.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/filesystem.h"

namespace ravlo::program::choosers {

// The host paths a paste names, in order: words split at blanks and line breaks as a POSIX
// shell splits them ('single', "double" quotes and backslashes), each either a path or a
// file:// URI of this machine (percent escapes decoded). A relative path is taken from
// `host_current_directory`. Words that are neither (other URIs, empty words) are left out.
std::vector<std::string> dropped_file_paths(std::string_view pasted,
                                            std::string_view host_current_directory);

// A dropped WAD as the add button takes a file: its DOS directory and name. `nameable` is
// false for a host path that no DOS path can name (it holds a backslash).
struct DroppedWad {
  std::string directory;
  std::string name;
  bool nameable = true;
};

// The ".WAD" files (in any case) a paste names that exist where the file lists could show
// them, in order; any other path is left out.
std::vector<DroppedWad> dropped_wads(const dos::FileSystem& files, std::string_view pasted);

}  // namespace ravlo::program::choosers
