// The configuration-file, demo-playback and demo-recording dialogs, driven through the
// options dialog as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/choosers/chooser_session.h"

namespace ravlo::choosers_test {
namespace {

// Opens the options dialog and ticks "&Choose A Config File", which opens CONFIG.
forms::Form& open_config(testing::Ui& ui) {
  forms::Form& config = open_from_options(ui, 'c', "CONFIG");
  EXPECT_TRUE(config.visible() && config.active()) << ui.screen_text();
  return config;
}

// A configuration file reached through the lists is passed with its full path: below the
// game directory, at the root of the current drive and at the root of another drive.
TEST(ConfigDialog, ChosenFileIsPassedWithItsFullPath) {
  struct Case {
    const char* name;
    std::function<void(testing::Ui&, forms::Form&)> go_there;
    const char* file;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"subdirectory",
       [](testing::Ui& ui, forms::Form& config) {
         open_directory(ui, config["configdirec"], "CFGS");
       },
       "MY.CFG", "DOOM -DEVPARM -CONFIG C:\\GAME\\CFGS\\MY.CFG "},
      {"root of the current drive",
       [](testing::Ui& ui, forms::Form& config) {
         open_directory(ui, config["configdirec"], "C:\\");
       },
       "TOP.CFG", "DOOM -DEVPARM -CONFIG C:\\TOP.CFG "},
      {"root of another drive",
       [](testing::Ui& ui, forms::Form& config) { choose_drive(ui, config["configdrive"], 'D'); },
       "ROOT.CFG", "DOOM -DEVPARM -CONFIG D:\\ROOT.CFG "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drives drives;
    drives.c.file("GAME/CFGS/MY.CFG");
    drives.c.file("GAME/CFGS/README.TXT");
    drives.c.file("TOP.CFG");
    drives.d.file("ROOT.CFG");
    testing::Ui ui(drives.options());
    start_doom(ui, drives);
    forms::Form& config = open_config(ui);
    c.go_there(ui, config);
    // Only configuration files are offered, and the path record follows the lists.
    EXPECT_EQ(config["Configfile"].rows().items, std::vector<std::string>{c.file});
    EXPECT_EQ(config["Label2"].caption(), config["configdirec"].path());
    select_file(ui, config["Configfile"], c.file);
    ui.alt('f');
    EXPECT_FALSE(config.visible());
    EXPECT_TRUE(ui.form("OPTION").active());
    ui.alt('f');
    EXPECT_EQ(run_game(ui), c.expected);
  }
}

// Finishing CONFIG or PLAYDEMO without a file switches the option off and brings the
// options dialog back to the front.
TEST(FileDialogs, FinishingWithoutAFileClearsTheOptionAndShowsOptionsAgain) {
  struct Case {
    char access_key;
    const char* form;
    const char* check_box;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {'c', "CONFIG", "configop", "Choose A Config File"},
      {'p', "PLAYDEMO", "pPlaydemo", "Play A Saved Demo File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    Drives drives;
    drives.c.file("GAME/DEMO1.LMP");
    drives.c.file("GAME/GAME.CFG");
    testing::Ui ui(drives.options());
    start_doom(ui, drives);
    forms::Form& chooser = open_from_options(ui, c.access_key, c.form);
    ASSERT_TRUE(chooser.active());
    ASSERT_EQ(ui.form("OPTION")[c.check_box].value(), 1);
    ui.alt('f');
    EXPECT_FALSE(chooser.visible());
    EXPECT_TRUE(ui.form("OPTION").active());
    EXPECT_EQ(ui.form("OPTION")[c.check_box].value(), 0);
    EXPECT_TRUE(ui.shows(std::string("[ ] ") + c.caption)) << ui.screen_text();
    ui.alt('f');
    EXPECT_EQ(run_game(ui), "DOOM -DEVPARM ");
  }
}

// A configuration file or demo deleted while Run Setup had the screen is gone from its list
// when the screen comes back: its option is switched off, as finishing with no file does, and
// the game gets neither "-CONFIG C:\GAME\" nor an empty "-PLAYDEMO". One still there stays.
TEST(FileDialogs, AChoiceGoneAfterRunSetupSwitchesItsOptionOff) {
  struct Case {
    char access_key;
    const char* form;
    const char* file_list;
    const char* check_box;
    const char* file;
    const char* passed;  // when the file is still there
  };
  const Case cases[] = {
      {'c', "CONFIG", "Configfile", "configop", "GAME.CFG", "-CONFIG C:\\GAME\\GAME.CFG "},
      {'p', "PLAYDEMO", "playdemofile", "pPlaydemo", "DEMO1.LMP", "-PLAYDEMO DEMO1 "},
  };
  for (const Case& c : cases) {
    for (const bool deleted : {true, false}) {
      SCOPED_TRACE(std::string(c.form) + (deleted ? ", file deleted" : ", file kept"));
      Drives drives;
      const std::string file = drives.c.file(std::string("GAME/") + c.file);
      testing::Ui ui(drives.options());
      start_doom(ui, drives);
      forms::Form& chooser = open_from_options(ui, c.access_key, c.form);
      select_file(ui, chooser[c.file_list], c.file);
      ui.alt('f');  // the chooser
      ui.alt('f');  // the options dialog
      ASSERT_TRUE(ui.form("RAVLO").active()) << ui.screen_text();
      if (deleted) std::filesystem::remove(file);
      ui.alt('s');  // "Run &Setup"
      ASSERT_EQ(ui.commands().back(), "SETUP.EXE");
      EXPECT_EQ(ui.form("OPTION")[c.check_box].value(), deleted ? 0 : 1);
      EXPECT_FALSE(chooser.visible());
      EXPECT_FALSE(ui.form("OPTION").visible()) << "switching off shows nothing";
      EXPECT_EQ(run_game(ui), std::string("DOOM -DEVPARM ") + (deleted ? "" : c.passed));
    }
  }
}

// A chooser left open with nothing chosen passes nothing when the game is run from the main
// window meanwhile.
TEST(FileDialogs, AChooserLeftOpenWithoutAFilePassesNothing) {
  for (const auto& [access_key, form] : {std::pair{'c', "CONFIG"}, std::pair{'p', "PLAYDEMO"}}) {
    SCOPED_TRACE(form);
    Drives drives;
    drives.c.file("GAME/GAME.CFG");
    drives.c.file("GAME/DEMO1.LMP");
    testing::Ui ui(drives.options());
    start_doom(ui, drives);
    ASSERT_TRUE(open_from_options(ui, access_key, form).visible());
    ui.click(15, 3);  // the main window, above the dialogs
    ASSERT_TRUE(ui.form("RAVLO").active()) << ui.screen_text();
    EXPECT_EQ(run_game(ui), "DOOM -DEVPARM ");
  }
}

// A drive without a disk asks Retry or Cancel; Retry asks the drive again, Cancel puts the
// lists back where they were, even in a subdirectory.
TEST(ConfigDialog, DriveNotReadyRetriesUntilCancelledAndGoesBackToTheLastGoodPath) {
  Drives drives;
  drives.c.file("GAME/CFGS/MY.CFG");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& config = open_config(ui);
  open_directory(ui, config["configdirec"], "CFGS");
  ASSERT_EQ(config["configdirec"].path(), "C:\\GAME\\CFGS");

  choose_drive(ui, config["configdrive"], 'A');
  ASSERT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("Disk drive not ready...")) << ui.screen_text();
  EXPECT_TRUE(ui.shows("ERROR"));
  EXPECT_TRUE(ui.shows("Retry"));
  ui.alt('r');
  EXPECT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("Disk drive not ready..."));
  ui.alt('c');

  EXPECT_FALSE(ui.registry().modal());
  EXPECT_FALSE(ui.shows("Disk drive not ready..."));
  EXPECT_EQ(config["configdrive"].drive(), "C:");
  EXPECT_EQ(config["configdirec"].path(), "C:\\GAME\\CFGS");
  EXPECT_EQ(config["Configfile"].path(), "C:\\GAME\\CFGS");
  EXPECT_EQ(config["Label2"].caption(), "C:\\GAME\\CFGS");
  EXPECT_TRUE(ui.shows("MY.CFG")) << ui.screen_text();
  EXPECT_TRUE(config.active());
}

// Escape answers Cancel; a disk put in while the message is up is found by Retry.
TEST(ConfigDialog, RetryFindsADiskPutInMeanwhile) {
  Drives drives;
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& config = open_config(ui);

  choose_drive(ui, config["configdrive"], 'A');
  ASSERT_TRUE(ui.registry().modal());
  ui.key(Key::kEscape);
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(config["configdirec"].path(), "C:\\GAME");

  choose_drive(ui, config["configdrive"], 'A');
  ASSERT_TRUE(ui.registry().modal());
  drives.insert_disk();
  std::ofstream(drives.a_root + "/FLOPPY.CFG") << "";
  ui.alt('r');
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(config["configdrive"].drive(), "A:");
  EXPECT_EQ(config["configdirec"].path(), "A:\\");
  EXPECT_EQ(config["Label2"].caption(), "A:\\");
  EXPECT_EQ(config["Configfile"].rows().items, std::vector<std::string>{"FLOPPY.CFG"});
}

// When the last good path itself has gone, Cancel takes the lists to the nearest directory
// still there above it; the program goes on and the choice can still be made.
TEST(ConfigDialog, LastGoodPathGoneGoesBackToTheNearestDirectoryStillThere) {
  Drives drives;
  drives.c.dir("GAME/CFGS/DEEP");
  drives.c.file("GAME/HERE.CFG");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& config = open_config(ui);
  open_directory(ui, config["configdirec"], "CFGS");
  open_directory(ui, config["configdirec"], "DEEP");
  ASSERT_EQ(config["Label2"].caption(), "C:\\GAME\\CFGS\\DEEP");
  std::filesystem::remove_all(drives.game() + "/CFGS");

  choose_drive(ui, config["configdrive"], 'A');
  ASSERT_TRUE(ui.registry().modal());
  ui.alt('c');
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_FALSE(ui.registry().modal()) << ui.screen_text();
  EXPECT_EQ(config["configdrive"].drive(), "C:");
  EXPECT_EQ(config["configdirec"].path(), "C:\\GAME");
  EXPECT_EQ(config["Label2"].caption(), "C:\\GAME");
  EXPECT_EQ(config["Configfile"].rows().items, std::vector<std::string>{"HERE.CFG"});
  select_file(ui, config["Configfile"], "HERE.CFG");
  ui.alt('f');
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -CONFIG C:\\GAME\\HERE.CFG ");
}

// A file whose name cannot be put on a command line is refused; the dialog stays open and
// the option stays ticked until a usable file is chosen.
TEST(ConfigDialog, NameThatCannotBePassedIsRefused) {
  Drives drives;
  drives.c.file("GAME/BAD\"NAME.CFG");
  drives.c.file("GAME/MY GAME.CFG");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& config = open_config(ui);
  select_file(ui, config["Configfile"], "BAD\"NAME.CFG");
  ui.alt('f');
  ASSERT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("cannot be passed to the game")) << ui.screen_text();
  ui.key(Key::kEnter);
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_TRUE(config.active());
  EXPECT_EQ(ui.form("OPTION")["configop"].value(), 1);

  // A name that merely needs quotes is accepted.
  select_file(ui, config["Configfile"], "MY GAME.CFG");
  ui.alt('f');
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_FALSE(config.visible());
  EXPECT_EQ(ui.form("OPTION")["configop"].value(), 1);
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -CONFIG \"C:\\GAME\\MY GAME.CFG\" ");
}

// PLAYDEMO offers the demos of the current directory only, and passes the bare name.
TEST(PlaydemoDialog, OffersOnlyDemosOfTheCurrentDirectoryAndPassesTheBareName) {
  Drives drives;
  drives.c.file("GAME/DEMO1.LMP");
  drives.c.file("GAME/DEMO2.LMP");
  drives.c.file("GAME/NOTES.TXT");
  drives.c.file("GAME/OLD/OLD.LMP");
  drives.d.file("OTHER.LMP");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& playdemo = open_from_options(ui, 'p', "PLAYDEMO");
  ASSERT_TRUE(playdemo.active());
  EXPECT_EQ(playdemo["playdemofile"].rows().items,
            (std::vector<std::string>{"DEMO1.LMP", "DEMO2.LMP"}));
  EXPECT_TRUE(ui.shows("DEMO2.LMP"));
  EXPECT_FALSE(ui.shows("NOTES.TXT"));

  // The directory and drive lists do not answer: the demo comes from the current directory.
  open_directory(ui, playdemo["playdemodir"], "OLD");
  const forms::Rect drive = playdemo["playdemoDrive"].screen_rect();
  ui.click(drive.left, drive.top);
  EXPECT_FALSE(playdemo["playdemoDrive"].dropped_down());
  EXPECT_EQ(playdemo["playdemodir"].path(), "C:\\GAME");
  EXPECT_EQ(playdemo["playdemofile"].path(), "C:\\GAME");
  // Tab goes between the file list and the button alone.
  for (int i = 0; i < 4; ++i) {
    ui.key(Key::kTab);
    const std::string focused = playdemo.focused() ? playdemo.focused()->name() : "";
    EXPECT_TRUE(focused == "playdemofile" || focused == "playdemofinish") << focused;
  }

  select_file(ui, playdemo["playdemofile"], "DEMO2.LMP");
  ui.alt('f');
  EXPECT_FALSE(playdemo.visible());
  EXPECT_TRUE(ui.form("OPTION").active());
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -PLAYDEMO DEMO2 ");
}

// What the text box holds when RECORD is finished decides whether -RECORD is passed.
// The dialog opens with "*.LMP" selected in the text box, so a typed name replaces it.
TEST(RecordDialog, FinishedTextDecidesTheOption) {
  struct Case {
    std::vector<Key> keys;  // pressed before typing
    const char* type;
    int option_value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{}, "", 0, "DOOM -DEVPARM "},                 // untouched
      {{Key::kBackspace}, "", 0, "DOOM -DEVPARM "},  // emptied
      {{}, "demo1.lmp", 1, "DOOM -DEVPARM -RECORD DEMO1 "},
      {{Key::kEnd, Key::kBackspace, Key::kBackspace, Key::kBackspace},
       "lmp",
       1,
       "DOOM -DEVPARM -RECORD * "},                       // the pattern in lower case
      {{Key::kEnd}, "x", 1, "DOOM -DEVPARM -RECORD * "},  // typed after the pattern
      {{}, ".lmp", 1, "DOOM -DEVPARM -RECORD  "},         // an empty name is still passed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys.size()) + " keys, typed " + c.type);
    Drives drives;
    drives.c.file("GAME/DEMO1.LMP");
    drives.c.file("GAME/SAVE.TXT");
    testing::Ui ui(drives.options());
    start_doom(ui, drives);
    forms::Form& record = open_from_options(ui, 'r', "RECORD");
    ASSERT_TRUE(record.active());
    // The disabled lists show the demos already there.
    EXPECT_EQ(record["recordfile"].rows().items, std::vector<std::string>{"DEMO1.LMP"});
    EXPECT_TRUE(ui.shows("DEMO1.LMP"));
    ASSERT_NE(record.focused(), nullptr);
    EXPECT_EQ(record.focused()->name(), "recordtext");
    for (Key key : c.keys) ui.key(key);
    ui.type(c.type);
    ui.alt('f');
    EXPECT_FALSE(record.visible());
    EXPECT_EQ(ui.form("OPTION")["rRecord"].value(), c.option_value);
    ui.alt('f');  // the options dialog, still open underneath
    EXPECT_EQ(run_game(ui), c.expected);
  }
}

// RECORD does not bring the options dialog back: finished after the options dialog, the
// main window is in front.
TEST(RecordDialog, FinishingDoesNotShowOptionsAgain) {
  Drives drives;
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& record = open_from_options(ui, 'r', "RECORD");
  forms::Form& option = ui.form("OPTION");
  const forms::Rect finish = option["Finishoption"].screen_rect();
  ui.click(finish.left + finish.width - 2, finish.top + 1);  // beside RECORD, not under it
  ASSERT_FALSE(option.visible());
  ASSERT_TRUE(record.visible());
  // Only the text box and the button take the focus.
  for (int i = 0; i < 4; ++i) {
    ui.key(Key::kTab);
    const forms::Control* focused = record.focused();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->name() == "recordtext" || focused->name() == "recordfinish")
        << focused->name();
  }
  ASSERT_EQ(record.focused()->name(), "recordtext");
  for (int i = 0; i < 5; ++i) ui.key(Key::kBackspace);
  ui.type("run2");
  ui.alt('f');
  EXPECT_FALSE(record.visible());
  EXPECT_FALSE(option.visible());
  EXPECT_TRUE(ui.form("RAVLO").active());
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -RECORD RUN2 ");
}

TEST(RecordDialog, NameThatCannotBePassedIsRefused) {
  Drives drives;
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& record = open_from_options(ui, 'r', "RECORD");
  for (int i = 0; i < 5; ++i) ui.key(Key::kBackspace);
  ui.type("my\"demo");
  ui.alt('f');
  ASSERT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("cannot be passed to the game")) << ui.screen_text();
  ui.key(Key::kEnter);
  EXPECT_TRUE(record.active());
  EXPECT_EQ(record["recordtext"].selected_text(), "my\"demo");
  EXPECT_EQ(ui.form("OPTION")["rRecord"].value(), 1);
}

}  // namespace
}  // namespace ravlo::choosers_test
