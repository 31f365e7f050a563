// The typical road from the About window to the game's command line, by keys and mouse.
#include <gtest/gtest.h>

#include <string>

#include "tests/dialogs/dialog_session.h"

namespace ravlo::dialogs_test {
namespace {

using screen::Key;

TEST(TypicalRoad, FromTheAboutWindowToTheCommandLine) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  EXPECT_TRUE(ui.shows("Starting for:"));

  // Options: the fast monsters switch by its access key, the turbo box by a click.
  ui.alt('o');
  ui.alt('t');
  ASSERT_TRUE(ui.click_text("Set Turbo scale"));
  forms::Form& turbo = ui.form("TURBO");
  ASSERT_TRUE(turbo.visible());
  ASSERT_EQ(ui.registry().active_form(), &turbo);

  // The thumb dragged near 150, then the arrows until the label reads 150.
  forms::Control& bar = turbo["turboscroll"];
  const forms::Rect r = bar.screen_rect();
  const int target = r.left + 1 + forms::thumb_offset(150, 1, 255, r.width - 2);
  const ScrollCells start = scroll_cells(bar);
  ui.drag(start.thumb_x, start.thumb_y, target, start.thumb_y);
  EXPECT_GT(bar.value(), 100);
  for (int clicks = 0; clicks < 255 && bar.value() != 150; ++clicks) {
    ui.click(bar.value() < 150 ? start.last_arrow_x : start.first_arrow_x, start.thumb_y);
  }
  EXPECT_TRUE(ui.shows("Turbo Scale:  150%")) << ui.screen_text();

  ui.alt('f');
  ASSERT_EQ(ui.registry().active_form(), &ui.form("OPTION"));
  EXPECT_TRUE(ui.shows("[X] Make Monsters shoot Fast"));
  EXPECT_TRUE(ui.shows("[X] Set Turbo scale"));
  ui.alt('f');

  // Map: the second episode, then a click on its fifth map.
  ui.alt('m');
  ASSERT_TRUE(ui.click_text("The Shores of Hell"));
  ASSERT_TRUE(ui.click_text("E2M5: Command Center"));
  ui.alt('f');

  // Skill: a click on the name, then Tab to the finish button and Enter.
  ui.alt('k');
  ASSERT_TRUE(ui.click_text("ULTRA-VIOLENCE"));
  tab_to(ui, ui.form("SKILL")["skillfinish"]);
  ui.key(Key::kEnter);
  ASSERT_FALSE(ui.form("SKILL").visible());
  ASSERT_EQ(ui.registry().active_form(), &ui.form("RAVLO"));

  EXPECT_EQ(run_game(ui), "DOOM -WARP 2 5 -SKILL 4 -DEVPARM -FAST -TURBO  150 ");
  EXPECT_EQ(ui.status(), 0);
}

}  // namespace
}  // namespace ravlo::dialogs_test
