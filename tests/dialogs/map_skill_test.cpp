// The skill, map and DOOM II mission dialogs: the list selection is the setting.
#include <gtest/gtest.h>

#include <string>

#include "tests/dialogs/dialog_session.h"

namespace ravlo::dialogs_test {
namespace {

using screen::Key;

TEST(MapDialog, FirstOpeningShowsKneeDeepSelectedOverAnEmptyList) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('m');
  forms::Form& map = ui.form("MAP");
  ASSERT_TRUE(map.visible());
  EXPECT_TRUE(ui.shows("(•) Knee Deep in the Dead")) << ui.screen_text();
  EXPECT_TRUE(ui.shows("( ) The Shores of Hell"));
  EXPECT_EQ(map["Maplist"].list_count(), 0);

  // The episode that is already selected raises nothing: the list stays empty.
  ui.alt('k');
  ASSERT_TRUE(ui.click_text("Knee Deep in the Dead"));
  EXPECT_EQ(map["Maplist"].list_count(), 0);
  EXPECT_FALSE(ui.shows("E1M1"));

  ui.alt('f');
  EXPECT_FALSE(map.visible());
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM ");
}

TEST(MapDialog, AnotherEpisodeAndBackShowsTheNineFirstEpisodeMaps) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('m');
  ui.alt('t');
  ui.alt('k');
  const forms::Control& maplist = ui.form("MAP")["Maplist"];
  ASSERT_EQ(maplist.list_count(), 9);
  EXPECT_EQ(maplist.item(0), "E1M1: Hanger");
  EXPECT_EQ(maplist.item(8), "E1M9: Military Base");
  EXPECT_EQ(maplist.list_index(), -1);
  EXPECT_TRUE(ui.shows("E1M1: Hanger"));
  EXPECT_TRUE(ui.shows("E1M9: Military Base"));
  EXPECT_FALSE(ui.shows("E2M"));
}

// Every entry of every episode warps to its own episode and map.
TEST(MapDialog, EveryEntryWarpsToItsEpisodeAndMap) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('m');
  const char* const episodes[] = {"Knee Deep in the Dead", "The Shores of Hell", "Inferno"};
  for (int episode : {2, 3, 1}) {
    ASSERT_TRUE(ui.click_text(episodes[episode - 1]));
    const forms::Control& maplist = ui.form("MAP")["Maplist"];
    ASSERT_EQ(maplist.list_count(), 9) << episodes[episode - 1];
    for (int map = 1; map <= 9; ++map) {
      const std::string prefix = std::string("E")
                                     .append(std::to_string(episode))
                                     .append("M")
                                     .append(std::to_string(map))
                                     .append(": ");
      ASSERT_EQ(maplist.item(map - 1).substr(0, prefix.size()), prefix);
      ASSERT_TRUE(ui.click_text(maplist.item(map - 1)));
      EXPECT_EQ(maplist.selected_text(), maplist.item(map - 1));
      const std::string warp = "-WARP " + std::to_string(episode) + " " + std::to_string(map) + " ";
      EXPECT_TRUE(command_line_has(ui, warp)) << warp;
    }
  }
}

TEST(MapDialog, ChoosingAnotherEpisodeDropsTheChosenMap) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('m');
  ui.alt('t');
  ASSERT_TRUE(ui.click_text("E2M5: Command Center"));
  ASSERT_EQ(ui.form("MAP")["Maplist"].selected_text(), "E2M5: Command Center");
  ASSERT_TRUE(ui.click_text("Inferno"));

  const forms::Control& maplist = ui.form("MAP")["Maplist"];
  ASSERT_EQ(maplist.list_count(), 9);
  for (int position = 0; position < 9; ++position) {
    EXPECT_EQ(maplist.item(position).substr(0, 4), "E3M" + std::to_string(position + 1));
  }
  EXPECT_EQ(maplist.list_index(), -1);
  EXPECT_TRUE(ui.shows("E3M9: Warrens"));
  EXPECT_FALSE(ui.shows("Command Center"));
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM ");
}

// The selected episode chosen again keeps the list and its selection, and the dialog opened
// again shows what was left in it.
TEST(MapDialog, SelectionSurvivesTheSameEpisodeAndReopening) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('m');
  ui.alt('t');
  ASSERT_TRUE(ui.click_text("E2M5: Command Center"));
  ASSERT_TRUE(ui.click_text("The Shores of Hell"));
  ui.alt('t');
  EXPECT_EQ(ui.form("MAP")["Maplist"].selected_text(), "E2M5: Command Center");

  ui.alt('f');
  ui.alt('m');
  EXPECT_TRUE(ui.shows("(•) The Shores of Hell"));
  EXPECT_EQ(ui.form("MAP")["Maplist"].selected_text(), "E2M5: Command Center");
  // The selected row stands out from the others.
  const auto [x, y] = ui.find("E2M5: Command Center");
  const auto [x4, y4] = ui.find("E2M4: Deimos Lab");
  ASSERT_GE(y, 0);
  ASSERT_GE(y4, 0);
  EXPECT_NE(ui.cell(x, y).bg, ui.cell(x4, y4).bg);
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -WARP 2 5 -DEVPARM ");
}

// Keyboard alone: an arrow in the episode group selects the next episode (which fills the
// list), and arrows in the list select a map.
TEST(MapDialog, EpisodeAndMapChosenByArrowKeys) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('m');
  ui.alt('k');  // the focus on the selected episode button
  ui.key(Key::kDown);
  EXPECT_TRUE(ui.shows("(•) The Shores of Hell")) << ui.screen_text();
  EXPECT_EQ(ui.form("MAP")["Maplist"].list_count(), 9);
  ui.key(Key::kDown);
  EXPECT_TRUE(ui.shows("(•) Inferno"));
  EXPECT_TRUE(ui.shows("E3M1: Hell Keep"));

  ui.keys({Key::kTab, Key::kTab});  // the finish button, then the list
  ASSERT_EQ(ui.form("MAP").focused(), &ui.form("MAP")["Maplist"]);
  ui.keys({Key::kHome, Key::kDown, Key::kDown});
  EXPECT_EQ(ui.form("MAP")["Maplist"].selected_text(), "E3M3: Pandemonium");
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -WARP 3 3 -DEVPARM ");
}

// The episode group is one tab stop, its selected button: after another episode is chosen,
// Shift+Tab leaves the group for the list, where Down selects a map instead of moving the
// episode, and the chosen map reaches the command line.
TEST(MapDialog, ShiftTabFromTheChosenEpisodeReachesTheMapList) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('m');
  ui.alt('t');
  forms::Form& map = ui.form("MAP");
  ui.key(Key::kBackTab);
  ASSERT_EQ(map.focused(), &map["Maplist"]) << map.focused()->name();
  ui.keys({Key::kDown, Key::kDown});
  EXPECT_TRUE(ui.shows("(•) The Shores of Hell"));
  EXPECT_EQ(map["Maplist"].selected_text(), "E2M2: Containment Area");

  // Forward again, the one group stop is still the chosen episode.
  ui.key(Key::kTab);
  EXPECT_EQ(map.focused(), &map["ep2op"]);
  ui.key(Key::kTab);
  EXPECT_EQ(map.focused(), &map["Finishmap"]);
  EXPECT_EQ(map["Maplist"].selected_text(), "E2M2: Containment Area");
  ui.key(Key::kEnter);
  EXPECT_EQ(run_game(ui), "DOOM -WARP 2 2 -DEVPARM ");
}

TEST(SkillDialog, EachSkillNameGivesItsSkillNumber) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('k');
  ASSERT_TRUE(ui.form("SKILL").visible());
  const char* const names[] = {"I'M TOO YOUNG TO DIE", "HEY, NOT TOO ROUGH", "HURT ME PLENTY",
                               "ULTRA-VIOLENCE", "NITEMARE"};
  for (int row = 5; row >= 1; --row) {
    ASSERT_TRUE(ui.click_text(names[row - 1])) << names[row - 1];
    const std::string skill = "-SKILL " + std::to_string(row) + " ";
    EXPECT_TRUE(command_line_has(ui, skill)) << skill;
  }
}

TEST(SkillDialog, FinishedWithoutASelectionPassesNoSkill) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('k');
  EXPECT_TRUE(ui.shows("Skill Level:"));
  ui.alt('f');
  EXPECT_FALSE(ui.form("SKILL").visible());
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM ");
}

TEST(SkillDialog, SkillChosenByKeysSurvivesReopening) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('k');
  ui.keys({Key::kEnd, Key::kUp});
  EXPECT_EQ(ui.form("SKILL")["lstLevel"].selected_text(), "ULTRA-VIOLENCE");
  ui.alt('f');
  ui.alt('k');
  EXPECT_EQ(ui.form("SKILL")["lstLevel"].selected_text(), "ULTRA-VIOLENCE");
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -SKILL 4 -DEVPARM ");
}

TEST(MissionDialog, MissionThirtyOneWarpsToThirtyOne) {
  testing::Ui ui;
  start_for(ui, Game::kDoom2);
  ui.alt('m');
  forms::Form& map2 = ui.form("MAP2");
  ASSERT_TRUE(map2.visible());
  EXPECT_FALSE(ui.form("MAP").visible());
  EXPECT_TRUE(ui.shows("Select a mission:"));
  EXPECT_EQ(map2["map2list"].list_count(), 32);
  EXPECT_EQ(map2["map2list"].list_index(), -1);

  ui.keys({Key::kEnd, Key::kUp});
  EXPECT_EQ(map2["map2list"].selected_text(), "Mission 31: Wolfenstein");
  EXPECT_TRUE(ui.shows("Mission 31: Wolfenstein"));
  ui.alt('f');
  EXPECT_FALSE(map2.visible());
  EXPECT_EQ(run_game(ui), "DOOM2 -WARP 31 -DEVPARM ");
}

TEST(MissionDialog, MissionChosenByMouseKeepsItsLeadingZero) {
  testing::Ui ui;
  start_for(ui, Game::kDoom2);
  ui.alt('m');
  ASSERT_TRUE(ui.click_text("Mission 07: Dead Simple"));
  ASSERT_TRUE(ui.click_text("Finished"));
  EXPECT_EQ(run_game(ui), "DOOM2 -WARP 07 -DEVPARM ");
}

}  // namespace
}  // namespace ravlo::dialogs_test
