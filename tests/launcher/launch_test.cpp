// The run button: the command the interpreter receives, the hand-over of the screen, and a
// command too long for the interpreter refused with everything left as it was.
#include <gtest/gtest.h>

#include <string>

#include "launcher/program.h"
#include "platform/forms/form.h"
#include "tests/launcher/launcher_session.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {
namespace {

TEST(RunButton, RunsTheCommandOnABlackDesktopAndEnds) {
  struct {
    Game game;
    int mission;  // row of the mission list to select, -1 for none
    std::string expected;
  } const cases[] = {
      {Game::kDoom, -1, "DOOM -DEVPARM "},
      {Game::kDoom2, -1, "DOOM2 -DEVPARM "},
      {Game::kDoom2, 6, "DOOM2 -WARP 07 -DEVPARM "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    testing::Ui ui;
    start_for(ui, c.game);
    if (c.mission >= 0) ui.form("MAP2")["map2list"].set_list_index(c.mission);
    ui.alt('d');  // "Run &DOOM" / "Run &Doom II"

    ASSERT_TRUE(ui.ended()) << ui.screen_text();
    EXPECT_EQ(ui.status(), 0);
    EXPECT_EQ(ui.error(), "");
    ASSERT_FALSE(ui.commands().empty());
    EXPECT_EQ(ui.commands().back(), c.expected);
    EXPECT_TRUE(ui.registry().screen_hidden());
    const forms::Desktop& desktop = ui.registry().desktop();
    EXPECT_EQ(desktop.fill, 219);
    EXPECT_EQ(desktop.fg, 0);
    EXPECT_EQ(desktop.bg, 0);
  }
}

// Thirteen files with long paths make a command of some 330 characters.
void fill_long_slots(testing::Ui& ui) {
  for (int slot = 3; slot <= 15; ++slot) {
    wad_slot(ui, slot).set_caption("C:\\GAMES\\DOOM\\WADS\\LEVELS" + std::to_string(slot) + ".WAD");
  }
}

TEST(RunButton, RefusesACommandTooLongAndLeavesEverythingAsItWas) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  fill_long_slots(ui);
  ui.alt('o');  // the options dialog stays open over the main window
  ui.alt('t');  // "Make Monsters shoot Fas&t"
  ASSERT_EQ(ui.form("OPTION")["Fast"].value(), 1);
  const std::string command = program::game_command_line(ui.registry());
  ASSERT_GT(command.size(), 124u);
  const std::size_t commands_before = ui.commands().size();

  // The button's top row: the options dialog covers the rest of it.
  const forms::Rect run = ui.form("RAVLO")["Command1"].screen_rect();
  ui.click(run.left + run.width / 2, run.top);

  ASSERT_TRUE(ui.registry().modal()) << ui.screen_text();
  EXPECT_TRUE(ui.shows("Command too long")) << ui.screen_text();
  EXPECT_TRUE(ui.shows(std::to_string(command.size()))) << ui.screen_text();
  EXPECT_TRUE(ui.shows("124")) << ui.screen_text();
  ui.key(screen::Key::kEnter);

  EXPECT_FALSE(ui.ended());
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(ui.commands().size(), commands_before);
  EXPECT_FALSE(ui.registry().screen_hidden());
  EXPECT_EQ(ui.backend().suspends(), 0);
  EXPECT_EQ(ui.registry().desktop().fill, 176);
  EXPECT_TRUE(ui.form("RAVLO").visible());
  EXPECT_TRUE(ui.form("OPTION").visible());
  EXPECT_EQ(program::game_command_line(ui.registry()), command);
  EXPECT_TRUE(ui.shows("Starting for:"));

  // With files taken off, the same button runs the game.
  for (int slot = 15; slot >= 5; --slot) {
    wad_slot(ui, slot).set_caption("None");
  }
  ui.form("OPTION").hide();
  ui.alt('d');
  ASSERT_TRUE(ui.ended());
  EXPECT_EQ(ui.commands().back(),
            "DOOM -FILE C:\\GAMES\\DOOM\\WADS\\LEVELS3.WAD C:\\GAMES\\DOOM\\WADS\\LEVELS4.WAD "
            "-DEVPARM -FAST ");
}

TEST(RunButton, AnInterpreterWithALongerLimitTakesTheLongCommand) {
  testing::UiOptions options;
  options.command_limit = 4096;
  testing::Ui ui(options);
  start_for(ui, Game::kDoom);
  fill_long_slots(ui);
  const std::string command = program::game_command_line(ui.registry());
  ui.alt('d');
  ASSERT_TRUE(ui.ended()) << ui.screen_text();
  EXPECT_EQ(ui.commands().back(), command);
}

}  // namespace
}  // namespace ravlo::launcher_test
