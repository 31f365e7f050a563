// Steam's libraryfolders.vdf: the folders of a Steam installation's game libraries. The
// format (KeyValues text) is quoted keys, each followed by a quoted value or a block in
// braces; "//" starts a comment. Only what that file needs is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravlo::gamedir {

// The library folders that a libraryfolders.vdf text lists, in its order: each "path" of a
// block inside "libraryfolders" (and, in the older form, each value of a numbered key).
// A damaged text gives what was read before the damage.
std::vector<std::string> steam_library_folders(std::string_view text);

}  // namespace ravlo::gamedir
