// The terminal's cursor follows the focus through every form's whole tab order, so that a
// screen reader or braille display reads what has it; and each frame names the active
// window's rows, which a terminal of 24 rows keeps in view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/screen/input.h"
#include "tests/launcher/launcher_session.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {
namespace {

using forms::Kind;
using screen::Key;

// Where the cursor must stand on a control of each kind (the text box's caret moves with the
// text, so it is only checked to be inside the box).
void expect_cursor_on(testing::Ui& ui, const forms::Control& control, const std::string& where) {
  const screen::Frame frame = ui.backend().frame();
  ASSERT_TRUE(frame.cursor_placed) << where;
  const forms::Rect box = control.screen_rect();
  const int x = frame.caret_x;
  const int y = frame.caret_y;
  EXPECT_TRUE(box.contains(x, y)) << where << ": cursor at " << x << "," << y;
  EXPECT_EQ(frame.caret_visible, control.kind() == Kind::kTextBox) << where;
  const char32_t glyph = ui.cell(x, y).glyph;
  switch (control.kind()) {
    case Kind::kCommandButton: {
      const std::string caption = control.shown_caption();
      ASSERT_FALSE(caption.empty()) << where;
      EXPECT_EQ(glyph, static_cast<char32_t>(caption[0])) << where;  // the caption's first cell
      EXPECT_EQ(ui.cell(x - 1, y).glyph, U' ') << where;
      break;
    }
    case Kind::kCheckBox:
    case Kind::kOptionButton: {
      // On the caption's first letter, past the "[ ]" or "( )" mark and its blank.
      EXPECT_EQ(x, box.left + 4) << where;
      EXPECT_EQ(y, box.top) << where;
      const std::string caption = control.shown_caption();
      ASSERT_FALSE(caption.empty()) << where;
      EXPECT_EQ(glyph, static_cast<char32_t>(caption[0])) << where;
      break;
    }
    case Kind::kListBox:
    case Kind::kFileList:
    case Kind::kDirList: {
      EXPECT_EQ(x, box.left + 1) << where;
      const forms::ListRows& rows = control.rows();
      const int row = rows.index >= rows.top ? rows.index - rows.top : 0;
      if (control.kind() != Kind::kDirList) {
        // With no row selected, on the frame above the rows: the first selection moves it.
        EXPECT_EQ(y, rows.index < 0 ? box.top : box.top + 1 + row) << where;
      }
      break;
    }
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      EXPECT_EQ(glyph, U'\u2588') << where;  // the thumb
      break;
    case Kind::kDriveList:
      EXPECT_EQ(x, box.left) << where;
      EXPECT_EQ(y, box.top) << where;
      break;
    default:
      break;
  }
}

// Walks the active form's whole tab order with Tab, and once more round to the start,
// checking the cursor at each stop and the rows the frame keeps.
void walk_tab_order(testing::Ui& ui, const std::string& name) {
  forms::Form* form = ui.registry().active_form();
  ASSERT_NE(form, nullptr) << name;
  ASSERT_NE(form->focused(), nullptr) << name;
  const forms::Control* first = form->focused();
  int stops = 0;
  for (const forms::Control* c = first; stops == 0 || c != first;
       c = form->next_in_tab_order(c, false)) {
    ++stops;
  }
  const forms::Rect rect = form->rect();
  for (int step = 0; step <= stops; ++step) {
    const forms::Control& focused = *form->focused();
    const std::string where = name + " " + std::string(focused.name());
    expect_cursor_on(ui, focused, where);
    const screen::Frame frame = ui.backend().frame();
    EXPECT_EQ(frame.keep_top, std::max(0, rect.top)) << where;
    EXPECT_EQ(frame.keep_bottom, rect.top + rect.height - 1) << where;
    ui.key(Key::kTab);
    ASSERT_EQ(ui.registry().active_form(), form) << where;
  }
  EXPECT_EQ(form->focused(), form->next_in_tab_order(first, false)) << name;
}

TEST(FocusCursor, FollowsTheFocusThroughEveryFormAndTheExitBox) {
  testing::Ui ui;
  write_file(ui.root() + "/DOOM.EXE", "MZ");
  start_program(ui);
  walk_tab_order(ui, "GETVER");
  ui.alt('d');
  ASSERT_TRUE(ui.shows("Starting for:"));
  walk_tab_order(ui, "RAVLO");

  ui.alt('o');
  walk_tab_order(ui, "OPTION");
  // Each switch that needs more opens its dialog; Finished brings the options back.
  for (const auto& [letter, form] : std::vector<std::pair<char, std::string>>{{'b', "TURBO"},
                                                                              {'n', "NETPLAY"},
                                                                              {'o', "LDGAME"},
                                                                              {'c', "CONFIG"},
                                                                              {'p', "PLAYDEMO"},
                                                                              {'r', "RECORD"}}) {
    ui.alt(letter);
    ASSERT_TRUE(ui.form(form).active()) << form << "\n" << ui.screen_text();
    walk_tab_order(ui, form);
    ui.alt('f');
    ASSERT_TRUE(ui.form("OPTION").active()) << form << "\n" << ui.screen_text();
  }
  ui.alt('f');
  for (const auto& [letter, form] :
       std::vector<std::pair<char, std::string>>{{'k', "SKILL"}, {'m', "MAP"}, {'a', "ADDFILE"}}) {
    ui.alt(letter);
    ASSERT_TRUE(ui.form(form).active()) << form << "\n" << ui.screen_text();
    walk_tab_order(ui, form);
    ui.alt('f');
    ASSERT_TRUE(ui.form("RAVLO").active()) << form << "\n" << ui.screen_text();
  }
  ui.alt('x');
  ASSERT_TRUE(ui.shows("EXIT Ravlo?")) << ui.screen_text();
  walk_tab_order(ui, "exit box");
  ui.key(Key::kEscape);
  EXPECT_FALSE(ui.ended());
}

TEST(FocusCursor, FollowsTheFocusInTheDoom2MissionDialog) {
  testing::Ui ui;
  start_for(ui, Game::kDoom2);
  ui.alt('m');
  ASSERT_TRUE(ui.form("MAP2").active()) << ui.screen_text();
  walk_tab_order(ui, "MAP2");
}

TEST(FocusCursor, StandsOnTheSelectedRowAndTheOpenDropDown) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('k');
  forms::Form& skill = ui.form("SKILL");
  ASSERT_EQ(skill.focused()->kind(), Kind::kListBox) << ui.screen_text();
  const int list_top = skill.focused()->screen_rect().top;
  EXPECT_EQ(ui.backend().frame().caret_y, list_top);  // nothing selected: on the frame
  ui.key(Key::kDown);  // the first selection moves the cursor onto the first row
  EXPECT_EQ(ui.backend().frame().caret_y, list_top + 1);
  ui.keys({Key::kDown, Key::kDown});  // the third skill
  expect_cursor_on(ui, *skill.focused(), "skill list");
  EXPECT_EQ(ui.backend().frame().caret_y, skill.focused()->screen_rect().top + 3);
  ui.alt('f');

  // The drive list's drop-down: the cursor on its selected drive, the rows it needs kept.
  ui.alt('a');
  forms::Form& addfile = ui.form("ADDFILE");
  forms::Control& drive = addfile["Drive1"];
  for (int i = 0; i < 20 && addfile.focused() != &drive; ++i) ui.key(Key::kTab);
  ASSERT_EQ(addfile.focused(), &drive);
  expect_cursor_on(ui, drive, "drive field");
  ui.key(Key::kDown);  // opens the drop-down
  ASSERT_TRUE(drive.dropped_down());
  const screen::Frame frame = ui.backend().frame();
  const forms::Rect drop = drive.drop_rect();
  EXPECT_TRUE(drop.contains(frame.caret_x, frame.caret_y)) << frame.caret_x << "," << frame.caret_y;
  const forms::Rect form = addfile.rect();
  EXPECT_EQ(frame.keep_bottom,
            std::min(24, std::max(form.top + form.height, drop.top + drop.height) - 1));
  EXPECT_EQ(frame.keep_top, 0);
}

}  // namespace
}  // namespace ravlo::launcher_test
