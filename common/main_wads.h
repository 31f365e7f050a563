// The games' own main WAD files, which the game loads anyway: the WAD chooser never adds
// one, and remembered choices never put one back.
#pragma once

#include <string_view>

namespace ravlo::program {

// True for DOOM.WAD, DOOM1.WAD and DOOM2.WAD. Host names keep their case, so they are
// recognised in any case.
bool is_main_wad(std::string_view name);

}  // namespace ravlo::program
