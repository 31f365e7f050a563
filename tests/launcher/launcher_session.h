// The launcher's tests: the program started in a temporary game directory (the shared
// program session), and the files and clicks they look at or make.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "tests/support/program_session.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {

using testing::Game;
using testing::start_for;
using testing::start_program;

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

// An executable script in `directory` (a SETUP.EXE, a stand-in interpreter); returns its
// host path.
inline std::string write_script(const testing::TempDir& directory, std::string_view name,
                                std::string_view text) {
  const std::string path = directory.file(name, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// A session whose commands the real interpreter runs, with `root` as drive C: and the
// current directory.
inline testing::UiOptions real_interpreter_options(const testing::TempDir& root) {
  testing::UiOptions options;
  options.record_commands = false;
  options.drives = {{'C', root.path(), ""}};
  return options;
}

// The label of slot `slot` (3 to 15) in the list of extra WADs that the run button passes.
inline forms::Control& wad_slot(testing::Ui& ui, int slot) {
  return ui.form("ADDFILE")["Label" + std::to_string(slot)];
}

// Clicks the middle cell of a control.
inline void click_control(testing::Ui& ui, const forms::Control& control) {
  const forms::Rect r = control.screen_rect();
  ui.click(r.left + r.width / 2, r.top + r.height / 2);
}

}  // namespace ravlo::launcher_test
