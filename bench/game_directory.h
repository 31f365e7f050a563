// A game directory of a benchmark's own: DOOM.EXE and `wads` WAD files named
// <stem>1.WAD, <stem>2.WAD, ...; removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ravlo::bench {

class GameDirectory {
 public:
  GameDirectory(int wads, std::string_view stem) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "ravlo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    std::ofstream(fs::path(path_) / "DOOM.EXE") << "MZ";
    for (int n = 1; n <= wads; ++n)
      std::ofstream(fs::path(path_) / (std::string(stem) + std::to_string(n) + ".WAD"));
  }
  ~GameDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ravlo::bench
