// The directory and file lists of the extra WAD dialog as a user meets them: how often the
// game directory is read, lists that show it as it is now, typing a letter to find a name,
// and a burst of keys that arrives at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/choosers/chooser_session.h"

namespace ravlo::choosers_test {
namespace {

void focus(testing::Ui& ui, const forms::Control& list) {
  const forms::Rect r = list.screen_rect();
  ui.click(r.left + 1, r.top + 1);
}

std::vector<std::string> items(const forms::Control& list) { return list.rows().items.all(); }

void finish(testing::Ui& ui) { ui.alt('f'); }

// A command interpreter (COMSPEC) that may take a name in another letter case for the one
// given, so that the executable check first looks at every name in the game directory.
std::string stand_in_interpreter(const testing::TempDir& bin) {
  const std::string path = bin.file("command.sh", R"sh(#!/bin/sh
set -- $2
case $1 in
  dir) printf 'DOOM.EXE\r\n' > "$5" ;;
  del) rm -f -- "$2" ;;
esac
exit 0
)sh");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

TEST(FileLists, TheGameDirectoryIsReadOnceUpToTheDialogAndOnceOnEnteringADirectory) {
  testing::TempDir bin;
  for (const bool comspec : {false, true}) {
    SCOPED_TRACE(comspec ? "COMSPEC" : "built-in interpreter");
    Drives drives;
    for (const char* name : {"GAME/a.wad", "GAME/b.wad", "GAME/maps/e1.wad", "GAME/maps/e2.wad"})
      drives.c.file(name);
    testing::UiOptions options = drives.options();
    if (comspec) {
      options.record_commands = false;
      options.environment = {{"COMSPEC", stand_in_interpreter(bin)}};
    }
    testing::Ui ui(options);
    start_doom(ui, drives);
    forms::Form& addfile = open_addfile(ui);
    EXPECT_EQ(items(addfile["File1"]), (std::vector<std::string>{"a.wad", "b.wad"}));
    EXPECT_EQ(items(addfile["Dir1"]), (std::vector<std::string>{"C:\\", "GAME", "maps"}));
    EXPECT_EQ(ui.files().directory_readings(), 1);

    open_directory(ui, addfile["Dir1"], "maps");
    EXPECT_EQ(items(addfile["File1"]), (std::vector<std::string>{"e1.wad", "e2.wad"}));
    EXPECT_EQ(ui.files().directory_readings(), 2);

    // Shown again with nothing changed, the dialog reads nothing.
    finish(ui);
    open_addfile(ui);
    EXPECT_TRUE(ui.shows("e2.wad"));
    EXPECT_EQ(ui.files().directory_readings(), 2);
  }
}

TEST(FileLists, ShownAgainTheListsShowTheDirectoryAsItIsNowKeepingTheSelection) {
  Drives drives;
  for (const char* name : {"GAME/a.wad", "GAME/b.wad", "GAME/c.wad"}) drives.c.file(name);
  drives.c.dir("GAME/maps");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  forms::Control& files = addfile["File1"];
  forms::Control& dirs = addfile["Dir1"];
  select_file(ui, files, "b.wad");
  finish(ui);

  drives.c.file("GAME/a0.wad");
  drives.c.dir("GAME/demos");
  open_addfile(ui);
  EXPECT_EQ(items(files), (std::vector<std::string>{"a.wad", "a0.wad", "b.wad", "c.wad"}));
  EXPECT_EQ(files.file_name(), "b.wad");
  EXPECT_EQ(items(dirs), (std::vector<std::string>{"C:\\", "GAME", "demos", "maps"}));
  EXPECT_EQ(dirs.list_index(), 1);  // still on the current directory
  EXPECT_TRUE(ui.shows("a0.wad") && ui.shows("demos")) << ui.screen_text();

  // The selected file is gone: nothing is selected. A selected subdirectory is kept too.
  const auto [x, y] = row_cell(dirs, 3);
  ui.click(x, y);
  ASSERT_EQ(dirs.item(dirs.list_index()), "maps");
  finish(ui);
  std::filesystem::remove(drives.game() + "/b.wad");
  drives.c.dir("GAME/maps0");
  open_addfile(ui);
  EXPECT_EQ(items(files), (std::vector<std::string>{"a.wad", "a0.wad", "c.wad"}));
  EXPECT_EQ(files.file_name(), "");
  EXPECT_EQ(dirs.item(dirs.list_index()), "maps");
}

TEST(FileLists, ShownAgainOverAnUnchangedDirectoryTheListsKeepTheirRows) {
  Drives drives;
  // Fewer than half the files match, so the file list's rows are its own, not the reading's.
  for (const char* name :
       {"GAME/a.wad", "GAME/b.wad", "GAME/x.txt", "GAME/y.txt", "GAME/z.txt", "GAME/readme"})
    drives.c.file(name);
  drives.c.dir("GAME/maps");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  forms::Control& files = addfile["File1"];
  forms::Control& dirs = addfile["Dir1"];
  select_file(ui, files, "b.wad");
  const forms::RowTexts file_rows = files.rows().items;
  const forms::RowTexts dir_rows = dirs.rows().items;
  finish(ui);

  open_addfile(ui);
  EXPECT_EQ(&files.rows().items.all(), &file_rows.all());  // the same rows, not made again
  EXPECT_EQ(&dirs.rows().items.all(), &dir_rows.all());
  EXPECT_EQ(files.file_name(), "b.wad");
  EXPECT_EQ(ui.files().directory_readings(), 1);

  // A changed directory gives new rows; so does another pattern over the same reading.
  finish(ui);
  drives.c.file("GAME/c.wad");
  open_addfile(ui);
  EXPECT_EQ(items(files), (std::vector<std::string>{"a.wad", "b.wad", "c.wad"}));
  EXPECT_EQ(files.file_name(), "b.wad");
  files.set_pattern("*.TXT");
  EXPECT_EQ(items(files), (std::vector<std::string>{"x.txt", "y.txt", "z.txt"}));
  EXPECT_EQ(ui.files().directory_readings(), 2);
}

TEST(FileLists, ADriveListShowsTheDrivesMountedWhenItsFormIsShown) {
  Drives drives;
  const std::string table = drives.scratch.path() + "/mountinfo";
  const auto mount = [&table](const char* point) {
    std::ofstream(table) << "22 1 0:21 / / rw - ext4 /dev/vda rw\n"
                         << (point ? std::string("40 22 8:17 / ") + point +
                                         " rw - vfat /dev/sdb1 rw\n"
                                   : std::string());
  };
  testing::UiOptions options = drives.options();
  options.mount_table = table;
  testing::Ui ui(options);
  start_doom(ui, drives);
  mount(nullptr);
  forms::Form& addfile = open_addfile(ui);
  forms::Control& drive_list = addfile["Drive1"];
  const auto dropped = [&]() {
    const forms::Rect r = drive_list.screen_rect();
    ui.click(r.left, r.top);
    std::vector<std::string> texts = drive_list.drop_rows().items.all();
    ui.key(Key::kEscape);
    return texts;
  };
  EXPECT_EQ(dropped(), (std::vector<std::string>{"A:", "C:", "D: [WADS]"}));
  finish(ui);

  // A stick mounted while the dialog was hidden is there when it is shown again.
  mount("/media/ann/STICK");
  open_addfile(ui);
  EXPECT_NE(ui.files().drive('E'), nullptr);  // read on showing, before any drop-down
  EXPECT_EQ(dropped(), (std::vector<std::string>{"A:", "C:", "D: [WADS]", "E: [STICK]"}));
  finish(ui);

  mount(nullptr);
  open_addfile(ui);
  EXPECT_EQ(dropped(), (std::vector<std::string>{"A:", "C:", "D: [WADS]"}));
}

TEST(FileLists, AfterRunSetupTheVisibleListsReadTheirDirectoryAgain) {
  Drives drives;
  drives.c.file("GAME/a.wad");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  forms::Control& files = addfile["File1"];
  ASSERT_EQ(items(files), std::vector<std::string>{"a.wad"});

  // Written while the dialog stands open (as the setup program would): the list keeps the
  // reading it showed until the setup program has run.
  drives.c.file("GAME/setup.wad");
  EXPECT_EQ(items(files), std::vector<std::string>{"a.wad"});
  ui.click(67, 19);  // the main window's edge, beside the dialog
  ASSERT_TRUE(ui.form("RAVLO").active());
  ui.alt('s');  // "Run &Setup"
  ASSERT_FALSE(ui.commands().empty());
  EXPECT_EQ(ui.commands().back(), "SETUP.EXE");
  EXPECT_EQ(items(files), (std::vector<std::string>{"a.wad", "setup.wad"}));
  EXPECT_TRUE(ui.shows("setup.wad")) << ui.screen_text();
}

TEST(FileLists, ALetterGoesToTheNextNameStartingWithItRoundToTheTop) {
  Drives drives;
  for (const char* name : {"alpha.wad", "Beta.wad", "bravo.WAD", "BRICK.wad", "charlie.wad",
                           "\xc3\x84rger.wad", "\xc3\xa4sop.wad", "zulu.wad"})
    drives.c.file(std::string("GAME/") + name);
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  forms::Control& files = addfile["File1"];
  focus(ui, files);
  ASSERT_EQ(files.file_name(), "alpha.wad");

  // Either case finds the same names, in the list's order, and wraps round.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"b", "Beta.wad"},
      {"B", "bravo.WAD"},
      {"b", "BRICK.wad"},
      {"b", "Beta.wad"},
      {"y", "Beta.wad"},  // no name starts with it: the selection stays
      {"z", "zulu.wad"},
      {"a", "alpha.wad"},
      {"\xc3\xa4", "\xc3\x84rger.wad"},  // Latin-1 letters fold as well
      {"\xc3\x84", "\xc3\xa4sop.wad"},
      {"c", "charlie.wad"},
  };
  for (const auto& [typed, expected] : steps) {
    ui.type(typed);
    EXPECT_EQ(files.file_name(), expected) << "after " << typed;
  }
}

TEST(FileLists, ALetterInTheDirectoryListFindsTheOpenChainAndTheSubdirectories) {
  Drives drives;
  drives.c.file("GAME/x.wad");
  for (const char* name : {"Gfx", "maps", "music", "grail"})
    drives.c.dir(std::string("GAME/") + name);
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  forms::Control& dirs = addfile["Dir1"];
  focus(ui, dirs);  // the root row
  ASSERT_EQ(dirs.list_index(), 0);
  const std::vector<std::pair<char, std::string>> steps = {
      {'g', "GAME"}, {'g', "Gfx"},   {'g', "grail"}, {'g', "GAME"},
      {'m', "maps"}, {'M', "music"}, {'c', "C:\\"},
  };
  for (const auto& [typed, expected] : steps) {
    ui.type(std::string(1, typed));
    EXPECT_EQ(dirs.item(dirs.list_index()), expected) << "after " << typed;
  }
}

TEST(FileLists, KeysThatArriveTogetherAreDrawnAsOneFrame) {
  Drives drives;
  for (int n = 0; n < 60; ++n) drives.c.file("GAME/map" + std::to_string(100 + n) + ".wad");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  forms::Control& files = addfile["File1"];
  focus(ui, files);
  ASSERT_EQ(files.file_name(), "map100.wad");

  const int frames_before = ui.backend().presents();
  ui.backend().push(std::vector<screen::InputEvent>(40, screen::InputEvent::key_press(Key::kDown)));
  ASSERT_TRUE(ui.backend().wait_idle());
  EXPECT_EQ(ui.backend().presents() - frames_before, 1);
  EXPECT_EQ(files.file_name(), "map140.wad");
  EXPECT_TRUE(ui.shows("map140.wad"));

  // Keys that come one at a time are each drawn.
  ui.key(Key::kDown);
  ui.key(Key::kDown);
  EXPECT_EQ(ui.backend().presents() - frames_before, 3);
}

// The cells inside a list's frame on row `index`, which must be on view.
std::string row_text(const testing::Ui& ui, const forms::Control& list, int index) {
  const auto [x, y] = row_cell(list, index);
  std::string text;
  for (int i = 0; i < list.rect().width - 2; ++i)
    screen::append_utf8(text, ui.cell(x + i, y).glyph);
  return text;
}

// Twenty levels below the game directory: in every directory list, narrow or wide, the
// current directory's own name shows whole on its row, still one step in from its parent,
// and its subdirectory one step further.
TEST(FileLists, DeepDirectoryShowsTheCurrentNameInEveryDirectoryList) {
  Drives drives;
  std::string deep = "GAME";
  for (int level = 1; level <= 20; ++level) deep += "/LEVEL" + std::to_string(100 + level);
  drives.c.dir(deep + "/DEMOS");
  testing::UiOptions options = drives.options();
  options.current_directory = drives.c.path() + "/" + deep;
  testing::Ui ui(options);
  testing::start_in(ui, testing::Game::kDoom, options.current_directory);

  // The cell where a row's name starts, -1 on a blank row.
  const auto indent = [&](const forms::Control& list, int index) {
    const std::size_t first = row_text(ui, list, index).find_first_not_of(' ');
    return first == std::string::npos ? -1 : static_cast<int>(first);
  };
  const auto expect_current_name_shown = [&](const forms::Control& dirs) {
    SCOPED_TRACE(dirs.name());
    ASSERT_TRUE(dirs.form().visible()) << ui.screen_text();
    const int current = dirs.open_depth() - 1;
    ASSERT_EQ(dirs.item(current), "LEVEL120");
    const std::string row = row_text(ui, dirs, current);
    ASSERT_NE(row.find("LEVEL120"), std::string::npos) << ui.screen_text();
    EXPECT_EQ(static_cast<int>(row.find("LEVEL120")), indent(dirs, current));
    EXPECT_GT(indent(dirs, current - 1), 0);
    EXPECT_EQ(indent(dirs, current - 1) + 1, indent(dirs, current));
    if (!dirs.enabled()) return;
    const auto [x, y] = row_cell(dirs, current);
    ui.click(x, y);
    ui.key(Key::kDown);  // the subdirectory's row on view
    EXPECT_EQ(static_cast<int>(row_text(ui, dirs, current + 1).find("DEMOS")),
              indent(dirs, current) + 1);
  };
  expect_current_name_shown(open_addfile(ui)["Dir1"]);
  ui.alt('f');
  expect_current_name_shown(open_from_options(ui, 'c', "CONFIG")["configdirec"]);
  ui.alt('f');  // nothing chosen: back in the options dialog
  ui.alt('r');
  expect_current_name_shown(ui.form("RECORD")["recorddir"]);
}

}  // namespace
}  // namespace ravlo::choosers_test
