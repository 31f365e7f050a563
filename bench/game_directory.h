// A game directory of a benchmark's own: DOOM.EXE and `wads` WAD files named
// <stem>1.WAD, <stem>2.WAD, ...; removed with everything in it at the end.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace ravlo::bench {

class GameDirectory {
 public:
  GameDirectory(int wads, std::string_view stem) {
    directory_.file("DOOM.EXE", "MZ");
    for (int n = 1; n <= wads; ++n) directory_.file(std::string(stem) + std::to_string(n) + ".WAD");
  }
  const std::string& path() const { return directory_.path(); }

 private:
  testing::TempDir directory_;
};

}  // namespace ravlo::bench
