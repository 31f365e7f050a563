/*
 * Matches a file name against a short fixed list of WAD names, ignoring case.
 */
#include "common/main_wads.h"

#include <algorithm>
#include <array>

#include "platform/forms/text.h"

namespace ravlo::program {

bool is_main_wad(std::string_view name) {
  constexpr std::array<std::string_view, 3> kMainWads = {"DOOM.WAD", "DOOM1.WAD", "DOOM2.WAD"};
  // The whole string must match, so a name with its directory, such as C:\DOOM.WAD, gives false.
  return std::any_of(kMainWads.begin(), kMainWads.end(), [name](std::string_view wad) {
    return forms::equal_ignoring_case(name, wad);
  });
}

}  // namespace ravlo::program
