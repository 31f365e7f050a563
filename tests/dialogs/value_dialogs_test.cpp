// The turbo, network-player and saved-game dialogs: a scroll bar chooses the number, a label
// shows it while it moves.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/dialogs/dialog_session.h"

namespace ravlo::dialogs_test {
namespace {

using screen::Key;

// The switch depends on the box being ticked, not on the bar having moved: a dialog finished at
// its starting value still passes that value.
TEST(TurboDialog, FinishedUntouchedPassesTurboOne) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  forms::Form& turbo = open_from_options(ui, 'b', "TURBO");
  // One blank before the number marks the design caption. The label takes its two-blank form only
  // once the bar's value changes, so the blanks tell whether a change was reported.
  EXPECT_TRUE(ui.shows("Turbo Scale: 1%"));
  EXPECT_TRUE(ui.shows("1%"));
  EXPECT_TRUE(ui.shows("255%"));
  EXPECT_EQ(turbo["turboscroll"].value(), 1);
  ui.alt('f');  // back in the options dialog
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -TURBO  1 ");
}

TEST(TurboDialog, LabelFollowsTheScrollBarToBothEnds) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  forms::Form& turbo = open_from_options(ui, 'b', "TURBO");
  forms::Control& bar = turbo["turboscroll"];

  tab_to(ui, bar);
  ui.key(Key::kEnd);
  EXPECT_TRUE(ui.shows("Turbo Scale:  255%")) << ui.screen_text();
  // The bar already stands at 255, so neither the Right key nor the click on the last arrow may
  // carry it further.
  ui.key(Key::kRight);
  const ScrollCells at_max = scroll_cells(bar);
  ui.click(at_max.last_arrow_x, at_max.last_arrow_y);
  EXPECT_EQ(bar.value(), 255);
  // One arrow click is one unit, 255 to 254, which also shows that the two presses at the end left
  // nothing to undo.
  ui.click(at_max.first_arrow_x, at_max.first_arrow_y);
  EXPECT_TRUE(ui.shows("Turbo Scale:  254%"));

  // The thumb dragged to the far left is the minimum; the change writes the two-blank form.
  const ScrollCells now = scroll_cells(bar);
  // The drag ends on the arrow cell, just past the track, so the value has to be held at 1 rather
  // than run below the minimum.
  ui.drag(now.thumb_x, now.thumb_y, now.first_arrow_x, now.thumb_y);
  EXPECT_EQ(bar.value(), 1);
  EXPECT_TRUE(ui.shows("Turbo Scale:  1%"));
  // The thumb has moved, so its cell is read again; a drag begun at the old position would miss
  // it.
  const ScrollCells at_min = scroll_cells(bar);
  ui.drag(at_min.thumb_x, at_min.thumb_y, at_min.last_arrow_x, at_min.thumb_y);
  EXPECT_EQ(bar.value(), 255);
  EXPECT_TRUE(ui.shows("Turbo Scale:  255%"));
  EXPECT_TRUE(command_line_has(ui, "-TURBO  255 "));
}

// Clearing the box keeps the turbo value; ticking it again shows the dialog as it was left.
TEST(TurboDialog, ValueSurvivesClearingAndTickingAgain) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  open_from_options(ui, 'b', "TURBO");
  tab_to(ui, ui.form("TURBO")["turboscroll"]);
  // End and one step left give 255 - 1 = 254, a value that differs from the initial 1 and from
  // both ends, so a reset or a clamp would show.
  ui.keys({Key::kEnd, Key::kLeft});
  ui.alt('f');
  // Finishing the turbo dialog made the options dialog active again, so this access key reaches
  // the box and clears it.
  ui.alt('b');
  EXPECT_FALSE(command_line_has(ui, "-TURBO"));
  ui.alt('b');
  EXPECT_TRUE(ui.form("TURBO").visible());
  EXPECT_TRUE(ui.shows("Turbo Scale:  254%"));
  ui.alt('f');
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -TURBO  254 ");
}

TEST(NetplayDialog, ScrollBarIsHeldWithinOneToFour) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  forms::Form& netplay = open_from_options(ui, 'n', "NETPLAY");
  forms::Control& bar = netplay["netplayscroll"];
  EXPECT_TRUE(ui.shows("Network Players: 1"));
  EXPECT_TRUE(ui.shows("-"));

  const ScrollCells cells = scroll_cells(bar);
  // The bar starts at its minimum, so this click must neither wrap round nor count as a change.
  ui.click(cells.first_arrow_x, cells.first_arrow_y);
  EXPECT_EQ(bar.value(), 1);
  EXPECT_TRUE(ui.shows("Network Players: 1"));  // no change, so the design caption stays
  // Three clicks take the bar from 1 to 4 and the other two must be absorbed. The same cells serve
  // for all five because the arrows stay put while the thumb moves.
  for (int i = 0; i < 5; ++i) ui.click(cells.last_arrow_x, cells.last_arrow_y);
  EXPECT_EQ(bar.value(), 4);
  EXPECT_TRUE(ui.shows("Network Players:  4")) << ui.screen_text();

  tab_to(ui, bar);
  // Each of these keys pushes past the maximum from 4; after Home, the next line does the same at
  // the minimum.
  ui.keys({Key::kRight, Key::kPageDown, Key::kEnd});
  EXPECT_EQ(bar.value(), 4);
  ui.keys({Key::kHome, Key::kLeft, Key::kPageUp});
  EXPECT_EQ(bar.value(), 1);
  // Unlike the untouched dialog, the value 1 now has two blanks before it, because the bar came
  // back to it from 4.
  EXPECT_TRUE(ui.shows("Network Players:  1"));
  ui.key(Key::kRight);
  EXPECT_TRUE(ui.shows("Network Players:  2"));

  ui.alt('f');
  EXPECT_FALSE(netplay.visible());
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -NET  2 ");
}

// The highlighted slot label is the one beside the thumb, for every value.
TEST(LoadgameDialog, HighlightFollowsTheThumbFromSlotOne) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  forms::Form& ldgame = open_from_options(ui, 'o', "LDGAME");
  forms::Control& bar = ldgame["ldgamescroll"];

  // Checks one bar value from four sides: the value itself, the colours of the slot labels, the
  // row of the thumb and the command line. The dialogs stay open, since later steps go on using
  // them.
  auto expect_highlight = [&](int value) {
    SCOPED_TRACE("value " + std::to_string(value));
    EXPECT_EQ(bar.value(), value);
    // All six labels are checked, not just the lit one, so a highlight left behind on the previous
    // slot fails too.
    for (int slot = 0; slot < 6; ++slot) {
      const forms::Control& label = ldgame["ldgame" + std::to_string(slot)];
      const screen::Cell cell = first_cell(ui, label);
      const bool lit = slot == value;
      // Values and label names count from 0 but the slots are shown from 1: value 4 lights
      // "ldgame4", reported here as slot #5, and passes "-LOADGAME 4 ".
      EXPECT_EQ(cell.fg, lit ? screen::kBrightWhite : screen::kBlack) << "slot #" << slot + 1;
      EXPECT_EQ(cell.bg, lit ? screen::kBlue : screen::kLightGrey) << "slot #" << slot + 1;
    }
    // The bar is vertical, so the thumb's row must equal the label's row; a change to the height
    // of either breaks this.
    EXPECT_EQ(scroll_cells(bar).thumb_y,
              ldgame["ldgame" + std::to_string(value)].screen_rect().top);
    const std::string loadgame = "-LOADGAME " + std::to_string(value) + " ";
    EXPECT_TRUE(command_line_has(ui, loadgame)) << loadgame;
  };

  EXPECT_TRUE(ui.shows("Save game slot #1"));
  expect_highlight(0);
  const ScrollCells cells = scroll_cells(bar);
  ui.click(cells.last_arrow_x, cells.last_arrow_y);  // one step down
  expect_highlight(1);

  const ScrollCells now = scroll_cells(bar);
  // Only the row changes in this drag; the target is taken from the label, so value 4 follows from
  // the layout and not from a fixed coordinate.
  ui.drag(now.thumb_x, now.thumb_y, now.thumb_x, ldgame["ldgame4"].screen_rect().top);
  expect_highlight(4);

  tab_to(ui, bar);
  // The first Down goes from 4 to 5 and the second is held at 5, the last slot.
  ui.keys({Key::kDown, Key::kDown});
  expect_highlight(5);
  // Home returns to 0 and three steps down give 3; the Up that follows gives 2.
  ui.keys({Key::kHome, Key::kDown, Key::kDown, Key::kDown});
  expect_highlight(3);
  ui.key(Key::kUp);
  expect_highlight(2);
}

TEST(LoadgameDialog, OneStepDownLoadsSlotOne) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  forms::Form& ldgame = open_from_options(ui, 'o', "LDGAME");
  const ScrollCells cells = scroll_cells(ldgame["ldgamescroll"]);
  // The step moves the bar from 0 to 1, and that zero-based value is passed on unchanged.
  ui.click(cells.last_arrow_x, cells.last_arrow_y);
  ui.alt('f');
  EXPECT_FALSE(ldgame.visible());
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -LOADGAME 1 ");
}

// Unlike the turbo dialog, these two do not bring back an options dialog that was finished.
TEST(ValueDialogs, NetAndLoadgameFinishButtonsLeaveOptionsHidden) {
  for (const auto& [access_key, dialog] : {std::pair{'n', "NETPLAY"}, std::pair{'o', "LDGAME"}}) {
    SCOPED_TRACE(dialog);
    testing::Ui ui;
    start_for(ui, Game::kDoom);
    forms::Form& form = open_from_options(ui, access_key, dialog);
    forms::Form& option = ui.form("OPTION");
    const forms::Rect finish = option["Finishoption"].screen_rect();
    // The value dialog is active, so Alt+F would finish that one; a mouse click inside the button
    // reaches the options dialog behind it.
    ui.click(finish.left + 1, finish.top + 1);
    ASSERT_FALSE(option.visible());
    ASSERT_TRUE(form.visible());
    ui.alt('f');
    EXPECT_FALSE(form.visible());
    EXPECT_FALSE(option.visible());
    // With both dialogs hidden, the focus has to fall back to the main window.
    EXPECT_EQ(ui.registry().active_form(), &ui.form("RAVLO"));
  }
}

// The pointer takes the turbo dialog's own glyph over the dialog, and the scroll bars' glyph
// over each of the three scroll bars.
TEST(ValueDialogs, MousePointerShowsTheGlyphsOfDialogAndScrollBar) {
  struct Case {
    char access_key;
    const char* dialog;
    const char* bar;
  };
  for (const Case& c : {Case{'b', "TURBO", "turboscroll"}, Case{'n', "NETPLAY", "netplayscroll"},
                        Case{'o', "LDGAME", "ldgamescroll"}}) {
    SCOPED_TRACE(c.dialog);
    testing::Ui ui;
    start_for(ui, Game::kDoom);
    forms::Form& form = open_from_options(ui, c.access_key, c.dialog);
    const ScrollCells cells = scroll_cells(form[c.bar]);
    // A move without a button press places the pointer over the arrow and leaves the value alone;
    // the glyph is then read from that same cell.
    ui.send(screen::InputEvent::mouse(screen::MouseAction::kMove, cells.first_arrow_x,
                                      cells.first_arrow_y));
    EXPECT_EQ(ui.cell(cells.first_arrow_x, cells.first_arrow_y).glyph,
              screen::cp437_to_unicode(0x0F));
    if (std::string(c.dialog) == "TURBO") {
      // The client area's top left corner lies off the scroll bar, so the dialog's own pointer
      // applies there.
      const forms::Rect client = form.client_rect();
      ui.send(screen::InputEvent::mouse(screen::MouseAction::kMove, client.left, client.top));
      EXPECT_EQ(ui.cell(client.left, client.top).glyph, screen::cp437_to_unicode(0x1D));
    }
  }
}

}  // namespace
}  // namespace ravlo::dialogs_test
