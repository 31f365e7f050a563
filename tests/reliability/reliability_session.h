// The program on the headless screen over temporary drives, with the few moves the fault and
// hostile-file tests make as a user would: open a dialog, pick a drive, open a directory,
// select a file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/program.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "tests/support/ui.h"

namespace ravlo::reliability_test {

using screen::Key;
namespace fs = std::filesystem;

// C: holds the game directory C:\GAME, D: is a second volume, A: has no disk.
struct Drives {
  testing::TempDir c;
  testing::TempDir d;
  testing::TempDir scratch;

  std::string game() const { return c.path() + "/GAME"; }
  testing::UiOptions options() const {
    testing::UiOptions options;
    options.drives = {
        {'A', scratch.path() + "/floppy", ""}, {'C', c.path(), ""}, {'D', d.path(), "WADS"}};
    options.current_directory = game();
    return options;
  }
};

// Puts DOOM.EXE in the current directory of `options`, starts the program and chooses DOOM,
// so that the main window is up.
inline void start_doom(testing::Ui& ui, const std::string& game_directory) {
  fs::create_directories(game_directory);
  std::ofstream(game_directory + "/DOOM.EXE") << "MZ";
  program::define_forms(ui.registry());
  ui.start(program::kMainForm);
  ui.alt('d');  // "&DOOM"
  ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
}

// Starts the program at its About window.
inline void start_about(testing::Ui& ui) {
  program::define_forms(ui.registry());
  ui.start(program::kMainForm);
}

// Chooses DOOM in the About window where the executable check is to fail: "" when a message
// holding every one of `texts` is shown and OK then ends the program with status 0, else what
// went wrong.
inline std::string check_fails_with(testing::Ui& ui,
                                    std::initializer_list<std::string_view> texts) {
  ui.alt('d');  // "&DOOM"
  if (ui.ended()) return "ended without a message: " + ui.error();
  for (std::string_view text : texts) {
    if (!ui.shows(text)) return "no \"" + std::string(text) + "\" in:\n" + ui.screen_text();
  }
  if (ui.form("RAVLO").visible()) return "the main window is shown";
  ui.key(Key::kEnter);
  if (!ui.ended() || ui.status() != 0) return "did not end cleanly: " + ui.error();
  return "";
}

// The main window's "&Add PWAD".
inline void open_addfile(testing::Ui& ui) {
  ui.alt('a');
  ASSERT_TRUE(ui.form("ADDFILE").visible()) << ui.screen_text();
}

// "&Options", then "&Choose A Config File": the configuration dialog over the options.
inline void open_config(testing::Ui& ui) {
  ui.alt('o');
  ASSERT_TRUE(ui.form("OPTION").visible()) << ui.screen_text();
  ui.alt('c');
  ASSERT_TRUE(ui.form("CONFIG").visible()) << ui.screen_text();
}

// The names in a host directory, sorted.
inline std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline int index_of(const forms::Control& list, std::string_view item) {
  for (int i = 0; i < list.list_count(); ++i)
    if (list.item(i) == item) return i;
  return -1;
}

// Brings row `index` of a list into view with the keyboard and returns its screen cell.
inline std::pair<int, int> show_row(testing::Ui& ui, const forms::Control& list, int index) {
  const forms::Rect r = list.screen_rect();
  ui.click(r.left + 1, r.top + 1);
  ui.key(Key::kHome);
  for (int i = 0; i < index; ++i) ui.key(Key::kDown);
  return {r.left + 1, r.top + 1 + index - list.rows().top};
}

// Opens the subdirectory `name` of a directory list with a double click on its row (a row
// below the open chain, which may hold the same name higher up).
inline void open_directory(testing::Ui& ui, const forms::Control& list, std::string_view name) {
  int index = -1;
  for (int i = list.open_depth(); i < list.list_count() && index < 0; ++i)
    if (list.item(i) == name) index = i;
  ASSERT_GE(index, 0) << list.name() << " does not list " << name;
  const auto [x, y] = show_row(ui, list, index);
  ui.double_click(x, y);
}

// Selects a file of a file list with a click into the list and the arrow keys.
inline void select_file(testing::Ui& ui, const forms::Control& list, std::string_view name) {
  const int index = index_of(list, name);
  ASSERT_GE(index, 0) << list.name() << " does not list " << name;
  show_row(ui, list, index);
  ASSERT_EQ(list.file_name(), name);
}

// Picks a drive: a click opens the drop-down, its letter moves to it and Enter chooses it.
inline void choose_drive(testing::Ui& ui, const forms::Control& drive_list, char letter) {
  const forms::Rect r = drive_list.screen_rect();
  ui.click(r.left, r.top);
  ASSERT_TRUE(drive_list.dropped_down());
  ui.type(std::string(1, letter));
  ui.key(Key::kEnter);
}

// Presses the run button and returns the command line the program ran.
inline std::string run_game(testing::Ui& ui) {
  ui.alt('d');  // "Run &DOOM"
  EXPECT_TRUE(ui.ended()) << ui.screen_text();
  return ui.commands().empty() ? "<nothing was run>" : ui.commands().back();
}

// Every cell of the screen holds a printable glyph: no control character, no byte that is
// not a character, nothing a terminal would act on.
inline std::string unsafe_cell(testing::Ui& ui) {
  for (int y = 0; y < screen::kRows; ++y) {
    for (int x = 0; x < screen::kColumns; ++x) {
      const char32_t g = ui.cell(x, y).glyph;
      if (g < 0x20 || (g >= 0x7F && g <= 0x9F) || (g >= 0xD800 && g <= 0xDFFF) || g > 0x10FFFF)
        return "cell " + std::to_string(x) + "," + std::to_string(y) + " holds U+" +
               std::to_string(static_cast<unsigned>(g));
    }
  }
  return "";
}

}  // namespace ravlo::reliability_test
