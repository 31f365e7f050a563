// The extra WAD dialog: adding and removing slots, and what reaches the game after -FILE.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/choosers/chooser_session.h"

namespace ravlo::choosers_test {
namespace {

constexpr int kSlots = 13;

std::vector<std::string> slots(forms::Form& addfile) {
  std::vector<std::string> captions;
  for (int slot = 1; slot <= kSlots; ++slot)
    captions.push_back(addfile["Label" + std::to_string(slot + 2)].caption());
  return captions;
}

// The slots as they should be: `filled` first, "None" after.
std::vector<std::string> expected_slots(std::vector<std::string> filled) {
  filled.resize(kSlots, "None");
  return filled;
}

void add(testing::Ui& ui, forms::Form& addfile, std::string_view file) {
  select_file(ui, addfile["File1"], file);
  ui.alt('c');  // "&C->"
}

// An add that changes no slot rings the bell, and opens no message.
TEST(AddfileDialog, NothingSelectedOrAMainWadAddsNothing) {
  Drives drives;
  for (const char* name : {"DOOM.WAD", "DOOM1.WAD", "DOOM2.WAD", "doom2.wad", "EXTRA.WAD"})
    drives.c.file(std::string("GAME/") + name);
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  ASSERT_EQ(addfile["File1"].file_name(), "");
  ui.alt('c');
  EXPECT_EQ(slots(addfile), expected_slots({}));
  EXPECT_EQ(ui.backend().beeps(), 1);
  for (const char* main_wad : {"DOOM.WAD", "DOOM1.WAD", "DOOM2.WAD", "doom2.wad"}) {
    select_file(ui, addfile["File1"], main_wad);
    const int beeps = ui.backend().beeps();
    ui.alt('c');
    EXPECT_EQ(slots(addfile), expected_slots({})) << main_wad;
    EXPECT_EQ(ui.backend().beeps(), beeps + 1) << main_wad;
  }
  EXPECT_FALSE(ui.registry().modal());
  // The button works: any other WAD goes in, with no bell.
  const int beeps = ui.backend().beeps();
  add(ui, addfile, "EXTRA.WAD");
  EXPECT_EQ(slots(addfile), expected_slots({"EXTRA.WAD"}));
  EXPECT_EQ(ui.backend().beeps(), beeps);
}

// A file of the current directory goes in by its bare name, one elsewhere with its directory
// and a single "\"; a slot shows what fits and keeps the whole text.
TEST(AddfileDialog, SlotHoldsTheBareNameOrTheDirectoryAndName) {
  Drives drives;
  drives.c.file("GAME/HERE.WAD");
  drives.c.file("GAME/MEGAWADS/LONGNAME.WAD");
  drives.c.file("TOP.WAD");
  drives.d.file("ROOT.WAD");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  EXPECT_EQ(addfile["Label2"].caption(), "C:\\GAME");
  add(ui, addfile, "HERE.WAD");

  open_directory(ui, addfile["Dir1"], "MEGAWADS");
  EXPECT_EQ(addfile["Label2"].caption(), "C:\\GAME\\MEGAWADS");
  add(ui, addfile, "LONGNAME.WAD");

  open_directory(ui, addfile["Dir1"], "C:\\");
  add(ui, addfile, "TOP.WAD");

  click_drive(ui, addfile["Drive1"], 'D');
  EXPECT_EQ(addfile["Dir1"].path(), "D:\\");
  EXPECT_EQ(addfile["Label2"].caption(), "D:\\");
  add(ui, addfile, "ROOT.WAD");

  EXPECT_EQ(slots(addfile), expected_slots({"HERE.WAD", "C:\\GAME\\MEGAWADS\\LONGNAME.WAD",
                                            "C:\\TOP.WAD", "D:\\ROOT.WAD"}));
  // The long slot shows its end, the file's name, after "...", and the frame beside it is
  // intact; a slot that fits shows all of it.
  const forms::Rect slot2 = addfile["Label4"].screen_rect();
  const std::string row = ui.row(slot2.top);
  EXPECT_NE(row.find("│...AWADS\\LONGNAME.WAD│"), std::string::npos) << row;
  EXPECT_NE(ui.row(slot2.top + 1).find("│C:\\TOP.WAD "), std::string::npos);

  ui.alt('f');
  EXPECT_FALSE(addfile.visible());
  EXPECT_EQ(run_game(ui),
            "DOOM -FILE HERE.WAD C:\\GAME\\MEGAWADS\\LONGNAME.WAD C:\\TOP.WAD D:\\ROOT.WAD "
            "-DEVPARM ");
}

// Two WADs of one long directory are told apart by their names; the slots still pass the
// whole paths.
TEST(AddfileDialog, SlotsThatDoNotFitShowTheirEnds) {
  Drives drives;
  for (const char* name : {"SCYTHE.WAD", "SCYTHE2.WAD"})
    drives.c.file(std::string("GAMES/DOOM/WADS/MEGAWADS/") + name);
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  for (const char* directory : {"C:\\", "GAMES", "DOOM", "WADS", "MEGAWADS"})
    open_directory(ui, addfile["Dir1"], directory);
  add(ui, addfile, "SCYTHE.WAD");
  add(ui, addfile, "SCYTHE2.WAD");
  const int top = addfile["Label3"].screen_rect().top;
  EXPECT_NE(ui.row(top).find("│...EGAWADS\\SCYTHE.WAD│"), std::string::npos) << ui.row(top);
  EXPECT_NE(ui.row(top + 1).find("│...GAWADS\\SCYTHE2.WAD│"), std::string::npos) << ui.row(top + 1);
  ui.alt('f');
  EXPECT_EQ(run_game(ui),
            "DOOM -FILE C:\\GAMES\\DOOM\\WADS\\MEGAWADS\\SCYTHE.WAD "
            "C:\\GAMES\\DOOM\\WADS\\MEGAWADS\\SCYTHE2.WAD -DEVPARM ");
}

// An "&" in a file or directory name is shown as it is and makes no access key: the slot
// holding "&Cx.wad" leaves Alt+C to the add button, and a directory "R&D" in the path record
// leaves Alt+R to the remove button.
TEST(AddfileDialog, AmpersandsInNamesAreShownAndTakeNoAccessKey) {
  Drives drives;
  drives.c.file("GAME/&Cx.wad");
  drives.c.file("GAME/R&D/rock&roll.wad");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  add(ui, addfile, "&Cx.wad");
  ui.alt('c');  // the same file again, through the add button
  EXPECT_EQ(slots(addfile), expected_slots({"&Cx.wad", "&Cx.wad"}));
  const forms::Rect slot = addfile["Label3"].screen_rect();
  const auto [x, y] = ui.find("&Cx.wad");
  EXPECT_EQ(y, slot.top) << ui.screen_text();
  EXPECT_EQ(ui.cell(x + 1, y).fg, ui.cell(x + 2, y).fg) << "the C is not highlighted";

  open_directory(ui, addfile["Dir1"], "R&D");
  EXPECT_EQ(addfile["Label2"].caption(), "C:\\GAME\\R&D");
  add(ui, addfile, "rock&roll.wad");
  EXPECT_EQ(slots(addfile), expected_slots({"&Cx.wad", "&Cx.wad", "C:\\GAME\\R&D\\rock&roll.wad"}));
  EXPECT_TRUE(ui.shows("│...\\R&D\\rock&roll.wad│")) << ui.screen_text();
  ui.alt('r');  // "<-&R"
  EXPECT_EQ(slots(addfile), expected_slots({"&Cx.wad", "&Cx.wad"}));
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -FILE &Cx.wad &Cx.wad -DEVPARM ");
}

// Fourteen adds fill the thirteen slots; the fourteenth changes nothing and rings the bell.
// All thirteen reach the command line after -FILE in slot order.
TEST(AddfileDialog, ThirteenSlotsFillInOrderAndTheFourteenthAddChangesNothing) {
  Drives drives;
  std::vector<std::string> names;
  for (char letter = 'A'; letter <= 'N'; ++letter) {
    names.push_back(std::string(1, letter) + ".WAD");
    drives.c.file("GAME/" + names.back());
  }
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  for (const std::string& name : names) add(ui, addfile, name);
  EXPECT_EQ(ui.backend().beeps(), 1);
  EXPECT_FALSE(ui.registry().modal());
  const std::vector<std::string> first13(names.begin(), names.begin() + kSlots);
  EXPECT_EQ(slots(addfile), first13);

  ui.alt('f');
  std::string files;
  for (const std::string& name : first13) files += name + " ";
  EXPECT_EQ(run_game(ui), "DOOM -FILE " + files + "-DEVPARM ");
}

// Files dropped on the terminal come as a paste of their paths: each existing .WAD goes in
// as the add button would put it, with the button's refusals; one message then names what
// the paste left out, and why.
TEST(AddfileDialog, APasteOfFilePathsAddsEachWadAsTheAddButtonWould) {
  Drives drives;
  const std::string here = drives.c.file("GAME/HERE.WAD");
  const std::string two_words = drives.c.file("GAME/My WADs/Two Words.wad");
  const std::string root = drives.d.file("ROOT.WAD");
  const std::string main_wad = drives.c.file("GAME/DOOM2.WAD");
  const std::string text = drives.c.file("GAME/NOTES.TXT");
  const std::string quoted = drives.c.file("GAME/say\"hi\".wad");
  const std::string backslash = drives.c.file("GAME/back\\slash.wad");
  const std::string hidden = drives.c.file("GAME/.hidden.wad");
  const std::string folder = drives.c.dir("GAME/FOLDER.WAD");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);

  ui.paste("'" + here + "' \"" + root + "\"\r\nfile://" + drives.c.path() +
           "/GAME/My%20WADs/Two%20Words.wad\r\n");
  EXPECT_EQ(slots(addfile),
            expected_slots({"HERE.WAD", "D:\\ROOT.WAD", "C:\\GAME\\My WADs\\Two Words.wad"}));
  EXPECT_FALSE(ui.registry().modal());

  // What cannot go in is named in one message, in the order of the paste, with its reason;
  // the files that can go in still do.
  const std::string gone = drives.c.path() + "/GAME/GONE.WAD";
  const std::string nowhere = drives.c.path() + "/NOWHERE/X.WAD";
  ui.paste(main_wad + " " + text + " " + gone + " '" + quoted + "' '" + backslash + "' " + hidden +
           " " + folder + " " + nowhere + " https://example.org/w.wad " + here);
  ASSERT_TRUE(ui.registry().modal());
  // Each line: the reason, and the path (a long one shows its end).
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"Not added:", ""},
      {"The game's own WAD, always loaded - ", main_wad},
      {"Not a WAD file - ", text},
      {"File not found - ", gone},
      {"Name cannot be passed to the game - ", quoted},
      {"Name cannot be passed to the game - ", "/GAME/back\\slash.wad"},
      {"Hidden file - ", hidden},
      {"Not a file - ", folder},
      {"Path not found - ", nowhere},
      {"Not a file of this machine - ", "https://example.org/w.wad"},
  };
  int y = 0;
  for (const auto& [reason, path] : lines) {
    while (y < 25 && ui.row(y).find("║ " + reason + path) == std::string::npos &&
           (ui.row(y).find("║ " + reason + "...") == std::string::npos ||
            ui.row(y).find(path + " ║") == std::string::npos))
      ++y;
    EXPECT_LT(y, 25) << reason << path << "\n" << ui.screen_text();
    ++y;
  }
  EXPECT_TRUE(ui.shows("ERROR"));
  ui.key(Key::kEnter);
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(slots(addfile), expected_slots({"HERE.WAD", "D:\\ROOT.WAD",
                                            "C:\\GAME\\My WADs\\Two Words.wad", "HERE.WAD"}));

  // Past the thirteenth slot nothing more goes in, and the message says so.
  std::string many;
  for (int n = 0; n < 11; ++n) many += here + "\n";
  ui.paste(many);
  const std::vector<std::string> filled = slots(addfile);
  EXPECT_EQ(filled.back(), "HERE.WAD");
  EXPECT_EQ(std::count(filled.begin(), filled.end(), "HERE.WAD"), 11);
  ASSERT_TRUE(ui.registry().modal());
  const std::string full = ui.screen_text();
  std::size_t count = 0;
  for (std::size_t at = full.find("No empty slot - "); at != std::string::npos;
       at = full.find("No empty slot - ", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << full;
  ui.key(Key::kEnter);
  EXPECT_FALSE(ui.registry().modal());
}

TEST(AddfileDialog, RemoveEmptiesTheLastFilledSlot) {
  Drives drives;
  drives.c.file("GAME/A.WAD");
  drives.c.file("GAME/B.WAD");
  drives.c.file("GAME/C.WAD");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  ui.alt('r');  // on an empty list: nothing
  EXPECT_EQ(slots(addfile), expected_slots({}));

  for (const char* name : {"A.WAD", "B.WAD", "C.WAD"}) add(ui, addfile, name);
  ui.alt('r');
  EXPECT_EQ(slots(addfile), expected_slots({"A.WAD", "B.WAD"}));
  const forms::Rect remove = addfile["remove"].screen_rect();
  ui.click(remove.left + 1, remove.top + 1);
  EXPECT_EQ(slots(addfile), expected_slots({"A.WAD"}));
  ui.alt('r');
  ui.alt('r');
  EXPECT_EQ(slots(addfile), expected_slots({}));
  // Filling starts from the first slot again.
  add(ui, addfile, "C.WAD");
  EXPECT_EQ(slots(addfile), expected_slots({"C.WAD"}));
}

// The slots survive hiding the dialog, and the same file added twice is passed twice.
TEST(AddfileDialog, SameFileTwiceIsPassedTwice) {
  Drives drives;
  drives.c.file("GAME/X.WAD");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  add(ui, addfile, "X.WAD");
  ui.alt('f');
  open_addfile(ui);
  EXPECT_TRUE(ui.shows("X.WAD"));
  add(ui, addfile, "X.WAD");
  EXPECT_EQ(slots(addfile), expected_slots({"X.WAD", "X.WAD"}));
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -FILE X.WAD X.WAD -DEVPARM ");
}

TEST(AddfileDialog, DriveNotReadyGoesBackOnCancel) {
  Drives drives;
  drives.c.file("GAME/X.WAD");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  click_drive(ui, addfile["Drive1"], 'A');
  ASSERT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("Disk drive not ready..."));
  ASSERT_TRUE(ui.click_text("Retry"));
  EXPECT_TRUE(ui.shows("Disk drive not ready..."));
  ASSERT_TRUE(ui.click_text("Cancel"));
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(addfile["Drive1"].drive(), "C:");
  EXPECT_EQ(addfile["Dir1"].path(), "C:\\GAME");
  EXPECT_EQ(addfile["File1"].path(), "C:\\GAME");
  add(ui, addfile, "X.WAD");
  EXPECT_EQ(slots(addfile), expected_slots({"X.WAD"}));
}

TEST(AddfileDialog, NameThatCannotBePassedIsRefusedAndOneNeedingQuotesIsKept) {
  Drives drives;
  drives.c.file("GAME/BAD\"NAME.WAD");
  drives.c.file("GAME/MY LEVEL.WAD");
  testing::Ui ui(drives.options());
  start_doom(ui, drives);
  forms::Form& addfile = open_addfile(ui);
  add(ui, addfile, "BAD\"NAME.WAD");
  ASSERT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("cannot be passed to the game")) << ui.screen_text();
  ui.key(Key::kEnter);
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(slots(addfile), expected_slots({}));
  add(ui, addfile, "MY LEVEL.WAD");
  EXPECT_EQ(slots(addfile), expected_slots({"MY LEVEL.WAD"}));
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -FILE \"MY LEVEL.WAD\" -DEVPARM ");
}

// Through the built-in interpreter a WAD named with a blank and a ";" reaches the game as one
// argument, and nothing else is run.
TEST(AddfileDialog, WadWithBlankAndSemicolonReachesTheGameAsOneArgument) {
  Drives drives;
  const std::string wad = "new level;touch HACKED.WAD";
  drives.c.file("GAME/" + wad);
  const std::string arguments = drives.scratch.path() + "/arguments";
  const std::string doom = drives.c.file(
      "GAME/DOOM.EXE",
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + arguments + "'\n");
  ASSERT_EQ(chmod(doom.c_str(), 0755), 0);
  testing::UiOptions options = drives.options();
  options.record_commands = false;
  options.environment = {{"PATH", "/usr/bin:/bin"}};
  testing::Ui ui(std::move(options));
  program::define_forms(ui.registry());
  ui.start(program::kMainForm);
  ui.alt('d');
  ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
  forms::Form& addfile = open_addfile(ui);
  add(ui, addfile, wad);
  ASSERT_EQ(slots(addfile), expected_slots({wad}));
  ui.alt('f');
  ui.alt('d');
  ASSERT_TRUE(ui.ended()) << ui.screen_text();

  std::ifstream in(arguments);
  std::vector<std::string> received;
  for (std::string line; std::getline(in, line);) received.push_back(line);
  ASSERT_EQ(received.size(), 3u) << ::testing::PrintToString(received);
  EXPECT_EQ(received[0], "-FILE");
  EXPECT_TRUE(received[1] == wad || received[1] == drives.game() + "/" + wad) << received[1];
  EXPECT_EQ(received[2], "-DEVPARM");
  EXPECT_FALSE(std::filesystem::exists(drives.game() + "/HACKED.WAD"));
}

}  // namespace
}  // namespace ravlo::choosers_test
