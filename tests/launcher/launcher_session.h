// The program started in a temporary game directory, for the launcher's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/program.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {

enum class Game { kDoom, kDoom2 };

inline const char* executable(Game game) { return game == Game::kDoom ? "DOOM.EXE" : "DOOM2.EXE"; }

inline void write_file(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Starts the program: the About window is up.
inline void start(testing::Ui& ui) {
  program::define_forms(ui.registry());
  ui.start(program::kMainForm);
}

// Starts the program with the game's executable present and chooses the game, so that the
// main window is up.
inline void start_for(testing::Ui& ui, Game game) {
  write_file(ui.root() + "/" + executable(game), "MZ");
  start(ui);
  ui.alt(game == Game::kDoom ? 'd' : 'm');  // "&DOOM" / "DOO&M II"
  ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
}

// Clicks the middle cell of a control.
inline void click_control(testing::Ui& ui, const forms::Control& control) {
  const forms::Rect r = control.screen_rect();
  ui.click(r.left + r.width / 2, r.top + r.height / 2);
}

}  // namespace ravlo::launcher_test
