// Remembered choices: what is read from the forms, the file kept, and the
// choices put back at the next start through the forms' own events, with what vanished left
// out and its option switched off.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/program.h"
#include "launcher/remembered.h"
#include "launcher/session.h"
#include "platform/forms/form.h"
#include "tests/launcher/launcher_session.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {
namespace {

using program::Remembered;

testing::UiOptions on_drive(const testing::TempDir& root) {
  testing::UiOptions options;
  options.drives = {{'C', root.path(), ""}};
  return options;
}

int row_of(const forms::Control& list, const std::string& text) {
  for (int row = 0; row < list.list_count(); ++row) {
    if (list.item(row) == text) return row;
  }
  return -1;
}

// A user's choices in every dialog of a DOOM run, made through the controls (and so their
// events), the way the dialogs' own keys and clicks make them.
void choose_everything(testing::Ui& ui) {
  forms::Form& option = ui.form("OPTION");
  for (const char* box : {"Fast", "Nomouse", "Respawn"}) option[box].set_value(1);
  option["turboe"].set_value(1);
  ui.form("TURBO")["turboscroll"].set_value(150);
  option["Net"].set_value(1);
  ui.form("NETPLAY")["netplayscroll"].set_value(3);
  option["Loadgame"].set_value(1);
  ui.form("LDGAME")["ldgamescroll"].set_value(4);
  option["configop"].set_value(1);
  forms::Form& config = ui.form("CONFIG");
  config["configdirec"].set_path("C:\\CFG");
  config["Configfile"].set_list_index(row_of(config["Configfile"], "MY.CFG"));
  option["pPlaydemo"].set_value(1);
  forms::Form& playdemo = ui.form("PLAYDEMO");
  playdemo["playdemofile"].set_list_index(row_of(playdemo["playdemofile"], "RUSH.LMP"));
  option["rRecord"].set_value(1);
  ui.form("RECORD")["recordtext"].set_text("next%run");
  // The first episode chosen again after another: its maps are listed.
  forms::Form& map = ui.form("MAP");
  map["ep2op"].set_value(1);
  map["ep1op"].set_value(1);
  map["Maplist"].set_list_index(4);
  ui.form("SKILL")["lstLevel"].set_list_index(3);
  wad_slot(ui, 3).set_caption("ONE.WAD");
  wad_slot(ui, 4).set_caption("C:\\LEVELS\\TWO.WAD");
  wad_slot(ui, 5).set_caption("THREE.WAD");
  for (const char* form :
       {"OPTION", "TURBO", "NETPLAY", "LDGAME", "CONFIG", "PLAYDEMO", "RECORD", "MAP", "SKILL"}) {
    ui.form(form).hide();
  }
}

void make_files(const testing::TempDir& root) {
  for (const char* name : {"CFG/MY.CFG", "RUSH.LMP", "ONE.WAD", "LEVELS/TWO.WAD", "THREE.WAD"}) {
    root.file(name);
  }
}

// The next start with `remembered`: the About window up, its game's button pressed.
struct NextRun {
  explicit NextRun(const testing::TempDir& root, const Remembered& remembered)
      : ui(on_drive(root)) {
    session.remembered = remembered;
    ui.registry().set_program_state(&session);
    testing::start_program(ui);
  }
  program::Session session;
  testing::Ui ui;
};

std::vector<std::string> visible_forms(testing::Ui& ui) {
  std::vector<std::string> names;
  for (const forms::Form* form : ui.registry().z_order()) names.push_back(form->name());
  return names;
}

TEST(Remembered, EveryDialogsChoicesComeBackAsTheyWere) {
  testing::TempDir root;
  make_files(root);
  Remembered kept;
  std::string command;
  {
    testing::Ui ui(on_drive(root));
    testing::start_for(ui, Game::kDoom);
    choose_everything(ui);
    command = program::game_command_line(ui.registry());
    kept = program::collect_choices(ui.registry());
  }
  ASSERT_EQ(command,
            "DOOM -FILE ONE.WAD C:\\LEVELS\\TWO.WAD THREE.WAD -WARP 1 5 -SKILL 4 -DEVPARM -FAST "
            "-RESPAWN -TURBO  150 -CONFIG C:\\CFG\\MY.CFG -NET  3 -PLAYDEMO RUSH -LOADGAME 4 "
            "-RECORD NEXT%RUN ");
  EXPECT_EQ(kept.game, "DOOM");
  EXPECT_EQ(kept.wads, (std::vector<std::string>{"ONE.WAD", "C:\\LEVELS\\TWO.WAD", "THREE.WAD"}));

  // Through the file's text, as the next run reads it.
  std::string problem;
  const std::string text = program::remembered_text(kept, "/games/doom", "last");
  const std::optional<Remembered> read =
      program::parse_remembered(text, "/games/doom", "last", problem);
  ASSERT_TRUE(read) << problem << "\n" << text;
  EXPECT_EQ(*read, kept);

  NextRun next(root, *read);
  testing::Ui& ui = next.ui;
  // The About window has the remembered game's button focused: Enter goes on.
  ASSERT_EQ(ui.form("GETVER").focused(), &ui.form("GETVER")["DOOMBUT"]);
  ui.key(screen::Key::kEnter);
  ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
  EXPECT_EQ(visible_forms(ui), std::vector<std::string>{"RAVLO"}) << ui.screen_text();
  EXPECT_TRUE(ui.form("RAVLO").active());
  EXPECT_EQ(program::game_command_line(ui.registry()), command);
  EXPECT_EQ(ui.form("OPTION")["Nomouse"].value(), 1);  // passes nothing, but was ticked
  EXPECT_EQ(ui.form("TURBO")["turbolabel"].caption(), "Turbo Scale:  150%");
  EXPECT_EQ(ui.form("CONFIG")["Label2"].caption(), "C:\\CFG");  // the last good path
  EXPECT_EQ(ui.form("CONFIG")["Configfile"].pattern(), "*.CFG");
  EXPECT_TRUE(next.session.notes.empty()) << next.session.notes.front();
}

TEST(Remembered, WhatVanishedIsLeftOutAndItsOptionSwitchedOff) {
  testing::TempDir root;
  make_files(root);
  Remembered kept;
  {
    testing::Ui ui(on_drive(root));
    testing::start_for(ui, Game::kDoom);
    choose_everything(ui);
    kept = program::collect_choices(ui.registry());
  }
  std::filesystem::remove_all(root.path() + "/CFG");
  // A file of the same name where the configuration list falls back to is not the one chosen.
  root.file("MY.CFG");
  std::filesystem::remove(root.path() + "/RUSH.LMP");
  std::filesystem::remove(root.path() + "/ONE.WAD");

  NextRun next(root, kept);
  testing::Ui& ui = next.ui;
  ui.key(screen::Key::kEnter);
  ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
  EXPECT_EQ(visible_forms(ui), std::vector<std::string>{"RAVLO"}) << ui.screen_text();
  // The slots close up; the configuration file and the demo are off, not passed.
  EXPECT_EQ(program::game_command_line(ui.registry()),
            "DOOM -FILE C:\\LEVELS\\TWO.WAD THREE.WAD -WARP 1 5 -SKILL 4 -DEVPARM -FAST -RESPAWN "
            "-TURBO  150 -NET  3 -LOADGAME 4 -RECORD NEXT%RUN ");
  EXPECT_EQ(ui.form("OPTION")["configop"].value(), 0);
  EXPECT_EQ(ui.form("OPTION")["pPlaydemo"].value(), 0);
  EXPECT_EQ(wad_slot(ui, 5).caption(), "None");
  EXPECT_EQ(ui.form("CONFIG")["configdirec"].path(), "C:\\");
  const std::vector<std::string> expected_notes = {
      "the remembered directory C:\\CFG is gone; left out",
      "the remembered file C:\\RUSH.LMP is gone; left out",
      "the remembered WAD ONE.WAD is gone; left out",
  };
  EXPECT_EQ(next.session.notes, expected_notes);
}

TEST(Remembered, DoomIIsMissionAndTheOtherGameChosenThisTime) {
  testing::TempDir root;
  Remembered kept;
  {
    testing::Ui ui(on_drive(root));
    testing::start_for(ui, Game::kDoom2);
    ui.form("MAP2")["map2list"].set_list_index(30);
    kept = program::collect_choices(ui.registry());
  }
  EXPECT_EQ(kept.game, "DOOM II");
  {
    NextRun next(root, kept);
    ASSERT_EQ(next.ui.form("GETVER").focused(), &next.ui.form("GETVER")["DOOMIIBUT"]);
    next.ui.key(screen::Key::kEnter);
    EXPECT_EQ(program::game_command_line(next.ui.registry()), "DOOM2 -WARP 31 -DEVPARM ");
  }
  // Choosing DOOM instead: the mission list is empty then, and nothing else changes.
  root.file("DOOM.EXE", "MZ");
  NextRun next(root, kept);
  next.ui.alt('d');
  ASSERT_TRUE(next.ui.form("RAVLO").visible());
  EXPECT_EQ(program::game_command_line(next.ui.registry()), "DOOM -DEVPARM ");
}

TEST(Remembered, AFileThatDoesNotFitTheseFormsChangesNothing) {
  testing::TempDir root;
  Remembered kept;
  kept.game = "DOOM";
  kept.controls = {{"OPTION", "Fast", "value", "1"}, {"OPTION", "Nosuch", "value", "1"}};
  for (const auto& odd : std::vector<program::RememberedControl>{
           {"NOFORM", "Fast", "value", "1"},
           {"OPTION", "Fast", "item", "1"},   // not what a check box keeps
           {"OPTION", "Fast", "value", "7"},  // not a check box's value
           {"TURBO", "turboscroll", "value", "x"}}) {
    kept.controls[1] = odd;
    root.file("DOOM.EXE", "MZ");
    NextRun next(root, kept);
    next.ui.key(screen::Key::kEnter);
    ASSERT_TRUE(next.ui.form("RAVLO").visible());
    EXPECT_EQ(program::game_command_line(next.ui.registry()), "DOOM -DEVPARM ");
    ASSERT_EQ(next.session.notes.size(), 1u);
    EXPECT_NE(next.session.notes[0].find("does not fit this Ravlo"), std::string::npos);
  }
}

TEST(Remembered, WadsTheAddButtonWouldRefuseStayOut) {
  testing::TempDir root;
  for (const char* name : {"DOOM2.WAD", "doom.wad", "A\"B.WAD", "ONE.WAD"}) root.file(name);
  root.file("DOOM.EXE", "MZ");
  Remembered kept;
  kept.game = "DOOM";
  kept.wads = {"DOOM2.WAD", "doom.wad", "A\"B.WAD", "ONE.WAD"};
  NextRun next(root, kept);
  next.ui.key(screen::Key::kEnter);
  ASSERT_TRUE(next.ui.form("RAVLO").visible());
  EXPECT_EQ(program::game_command_line(next.ui.registry()), "DOOM -FILE ONE.WAD -DEVPARM ");
  const std::vector<std::string> expected_notes = {
      "the remembered WAD DOOM2.WAD cannot be added; left out",
      "the remembered WAD doom.wad cannot be added; left out",  // the button's any case
      "the remembered WAD A\"B.WAD cannot be added; left out",
  };
  EXPECT_EQ(next.session.notes, expected_notes);
}

TEST(MemoryFile, WritesWholeFilesReadsThemBackAndForgets) {
  testing::TempDir state;
  const program::MemoryFile file(state.path() + "/deeper/ravlo", "/g", "last");
  std::string problem;
  EXPECT_FALSE(file.read(problem));
  EXPECT_EQ(problem, "nothing remembered as 'last' for this directory yet");
  const Remembered kept{"DOOM II", {{"OPTION", "Fast", "value", "1"}}, {}};
  ASSERT_TRUE(file.write(kept, problem)) << problem;
  EXPECT_EQ(names_in(state.path() + "/deeper/ravlo"),
            std::vector<std::string>{"g.07d66107b49ccefb.last"});  // no new file left beside it
  EXPECT_EQ(
      std::filesystem::status(state.path() + "/deeper").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
  const std::optional<Remembered> read = file.read(problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(*read, kept);
  // Another name and another directory are other files.
  EXPECT_NE(program::MemoryFile(state.path(), "/g", "b").path(),
            program::MemoryFile(state.path(), "/g", "last").path());
  EXPECT_NE(program::MemoryFile(state.path(), "/h", "last").path(),
            program::MemoryFile(state.path(), "/g", "last").path());
  ASSERT_TRUE(file.remove(problem)) << problem;
  EXPECT_FALSE(file.remove(problem));
  EXPECT_EQ(problem, "nothing is remembered as 'last' for this directory");

  // A directory or a FIFO in the file's place is no file of choices; the FIFO does not hold
  // up the start waiting for a writer.
  std::filesystem::create_directory(file.path());
  EXPECT_FALSE(file.read(problem));
  EXPECT_EQ(problem, file.path() + " is not a regular file");
  std::filesystem::remove(file.path());
  ASSERT_EQ(::mkfifo(file.path().c_str(), 0600), 0);
  EXPECT_FALSE(file.read(problem));
  EXPECT_EQ(problem, file.path() + " is not a regular file");
  std::filesystem::remove(file.path());

  // Where no directory can be made, the run says why instead.
  const std::string blocked = state.file("not-a-directory");
  const program::MemoryFile nowhere(blocked + "/ravlo", "/g", "last");
  EXPECT_FALSE(nowhere.write(kept, problem));
  EXPECT_EQ(problem, "cannot make the directory " + blocked + "/ravlo: Not a directory");
}

}  // namespace
}  // namespace ravlo::launcher_test
