// A program session for the file choosers' tests: real temporary directories as drives
// (C: holding the game directory C:\GAME, D: a second volume, A: a drive without a disk),
// the program taken past the About window, and helpers that reach lists as a user would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/program.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "tests/support/program_session.h"
#include "tests/support/ui.h"

namespace ravlo::choosers_test {

using screen::Key;
using testing::run_game;

// The drives of one test. A:'s directory does not exist until a test puts the disk in.
struct Drives {
  testing::TempDir c;
  testing::TempDir d;
  testing::TempDir scratch;
  std::string a_root = scratch.path() + "/floppy";

  std::string game() const { return c.path() + "/GAME"; }
  void insert_disk() const { std::filesystem::create_directories(a_root); }

  testing::UiOptions options() const {
    testing::UiOptions options;
    options.drives = {{'A', a_root, ""}, {'C', c.path(), ""}, {'D', d.path(), "WADS"}};
    options.current_directory = game();
    return options;
  }
};

// Puts DOOM.EXE in the game directory, starts the program and chooses DOOM in the About
// window, so that the main window is up.
inline void start_doom(testing::Ui& ui, const Drives& drives) {
  testing::start_in(ui, testing::Game::kDoom, drives.game());
}

// Opens the extra WAD dialog from the main window with its button, "&Add PWAD".
inline forms::Form& open_addfile(testing::Ui& ui) {
  ui.alt('a');
  forms::Form& addfile = ui.form("ADDFILE");
  EXPECT_TRUE(addfile.visible() && addfile.active()) << ui.screen_text();
  return addfile;
}

// Opens the options dialog and ticks the box with `access_key`; returns the chooser `name`
// that the box shows.
inline forms::Form& open_from_options(testing::Ui& ui, char access_key, const char* name) {
  ui.alt('o');
  ui.alt(access_key);
  return ui.form(name);
}

// Screen cell of a list's row `index`, which must be shown.
inline std::pair<int, int> row_cell(const forms::Control& list, int index) {
  const forms::Rect r = list.screen_rect();
  const int shown = index - list.rows().top;
  EXPECT_TRUE(shown >= 0 && shown < list.visible_rows()) << list.name() << " row " << index;
  return {r.left + 1, r.top + 1 + shown};
}

inline int index_of(const forms::Control& list, std::string_view item) {
  for (int i = 0; i < list.list_count(); ++i)
    if (list.item(i) == item) return i;
  ADD_FAILURE() << list.name() << " does not list " << item;
  return -1;
}

// Selects a file as a user does: a click into the list, then the arrow keys.
inline void select_file(testing::Ui& ui, const forms::Control& list, std::string_view name) {
  const auto [x, y] = row_cell(list, list.rows().top);
  ui.click(x, y);
  ui.key(Key::kHome);
  for (int i = 0; i < list.list_count() && list.file_name() != name; ++i) ui.key(Key::kDown);
  ASSERT_EQ(list.file_name(), name);
}

// Opens a subdirectory of a directory list with a double click on its row.
inline void open_directory(testing::Ui& ui, const forms::Control& list, std::string_view name) {
  const int index = index_of(list, name);
  if (index < 0) return;
  const auto [x, y] = row_cell(list, index);
  ui.double_click(x, y);
}

// Picks a drive with the keyboard: a click opens the drop-down, its letter moves to it and
// Enter chooses it.
inline void choose_drive(testing::Ui& ui, const forms::Control& drive_list, char letter) {
  const forms::Rect r = drive_list.screen_rect();
  ui.click(r.left, r.top);
  ASSERT_TRUE(drive_list.dropped_down());
  ui.type(std::string(1, letter));
  ui.key(Key::kEnter);
}

// Picks a drive with the mouse: a click opens the drop-down, a click on its row chooses it.
inline void click_drive(testing::Ui& ui, const forms::Control& drive_list, char letter) {
  const forms::Rect r = drive_list.screen_rect();
  ui.click(r.left, r.top);
  ASSERT_TRUE(drive_list.dropped_down());
  const forms::ListRows& rows = drive_list.drop_rows();
  for (std::size_t i = 0; i < rows.items.size(); ++i) {
    if (rows.items[i].front() != letter) continue;
    const forms::Rect drop = drive_list.drop_rect();
    ui.click(drop.left + 1, drop.top + 1 + static_cast<int>(i));
    return;
  }
  ADD_FAILURE() << "no drive " << letter << " in the drop-down";
}

}  // namespace ravlo::choosers_test
