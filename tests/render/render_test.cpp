// The screen as a user sees it: small forms driven through the headless back end, the
// cells read back with their colours.
#include <gtest/gtest.h>

#include <string>

#include "platform/forms/registry.h"
#include "platform/screen/cells.h"
#include "tests/support/ui.h"

namespace ravlo {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;
using screen::InputEvent;
using screen::Key;
using screen::MouseAction;
using testing::Ui;

// `count` cells of row `y` from column `x`, as UTF-8.
std::string cells_at(const Ui& ui, int x, int y, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) screen::append_utf8(text, ui.cell(x + i, y).glyph);
  return text;
}

struct Colours {
  int fg;
  int bg;
  friend bool operator==(const Colours&, const Colours&) = default;
};
std::ostream& operator<<(std::ostream& out, const Colours& c) {
  return out << c.fg << " on " << c.bg;
}
Colours colours_at(const Ui& ui, int x, int y) { return {ui.cell(x, y).fg, ui.cell(x, y).bg}; }

// Every cell of a row span in the given colours.
void expect_span_colours(const Ui& ui, int x, int y, int count, Colours expected) {
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(colours_at(ui, x + i, y), expected) << "at " << x + i << "," << y;
  }
}

constexpr Colours kFormColours{0, 7};     // the design-time default: black on white
constexpr Colours kTitleColours{15, 1};   // the desktop's default title line
constexpr Colours kDesktopColours{7, 1};  // the desktop's default fill

void show_back(Form& self) { self.other("BACK").show(); }
void paint_desktop(Form& self) {
  forms::Registry& registry = self.registry();
  registry.set_desktop_fill(177);
  registry.set_desktop_foreground(4);
  registry.set_desktop_background(0);
  registry.set_title_background(4);
  registry.set_title_foreground(14);
}
void hide_screen(Form& self) { self.registry().screen_hide(); }

// BACK at 0,0 (10 x 30) lies under FRONT at 2,10 (12 x 40); FRONT is shown last.
const forms::FormDefinition& back_form() {
  static const forms::FormDefinition definition{{"BACK", "Back", 0, 0, 10, 30}, {}, {}};
  return definition;
}
const forms::FormDefinition& front_form() {
  static const forms::FormDefinition definition{
      {"FRONT", "Front", 2, 10, 12, 40},
      {
          {1, "paint", Kind::kCommandButton, "&Paint", 0, 1, 3, 10, 0},
          {2, "hide", Kind::kCommandButton, "&Hide", 0, 12, 3, 10, 1},
      },
      {
          {"", Event::kLoad, show_back},
          {"paint", Event::kClick, paint_desktop},
          {"hide", Event::kClick, hide_screen},
      }};
  return definition;
}

class TwoForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.define(back_form());
    ui.define(front_form());
    ui.start("FRONT");
  }
  Ui ui;
};

TEST_F(TwoForms, ActiveFormIsDoubleFramedInTitleColoursOthersSingle) {
  struct Corner {
    int x, y;
    const char* glyph;
  };
  const Corner corners[] = {
      {0, 0, "┌"},  {29, 0, "┐"},  {0, 9, "└"},   {29, 1, "│"},  {0, 5, "│"},
      {5, 9, "─"},  {10, 2, "╔"},  {49, 2, "╗"},  {10, 13, "╚"}, {49, 13, "╝"},
      {10, 8, "║"}, {20, 13, "═"}, {79, 24, "░"}, {30, 0, "░"},
  };
  for (const Corner& c : corners)
    EXPECT_EQ(cells_at(ui, c.x, c.y, 1), c.glyph) << c.x << "," << c.y;

  // Captions centred with a blank each side.
  EXPECT_EQ(cells_at(ui, 11, 0, 8), "─ Back ─");
  EXPECT_EQ(cells_at(ui, 25, 2, 9), "═ Front ═");
  expect_span_colours(ui, 10, 2, 40, kTitleColours);
  expect_span_colours(ui, 0, 0, 30, kFormColours);
  EXPECT_EQ(colours_at(ui, 10, 5), kFormColours);
  EXPECT_EQ(colours_at(ui, 79, 24), kDesktopColours);
}

TEST_F(TwoForms, ClickingTheLowerFormBringsItOnTop) {
  ui.click(2, 5);
  EXPECT_EQ(cells_at(ui, 0, 0, 1), "╔");
  EXPECT_EQ(cells_at(ui, 49, 2, 1), "┐");
  expect_span_colours(ui, 0, 0, 30, kTitleColours);
  expect_span_colours(ui, 30, 2, 20, kFormColours);
  // BACK now covers FRONT's corner and left side; its right frame runs across FRONT.
  EXPECT_EQ(cells_at(ui, 10, 5, 1), " ");
  EXPECT_EQ(cells_at(ui, 29, 8, 2), "║ ");
  EXPECT_EQ(cells_at(ui, 10, 10, 1), "│");
}

TEST_F(TwoForms, DesktopChangesAreDrawn) {
  ui.alt('p');
  EXPECT_EQ(cells_at(ui, 79, 24, 1), "▒");
  EXPECT_EQ(colours_at(ui, 79, 24), (Colours{4, 0}));
  expect_span_colours(ui, 10, 2, 40, (Colours{14, 4}));
}

TEST_F(TwoForms, HiddenScreenShowsOnlyTheDesktop) {
  ui.click(35, 3);  // the mouse has been seen: still no pointer cell while hidden
  ui.alt('h');
  ASSERT_TRUE(ui.registry().screen_hidden());
  for (int y = 0; y < screen::kRows; ++y) {
    for (int x = 0; x < screen::kColumns; ++x) {
      ASSERT_EQ(ui.cell(x, y), (screen::Cell{U'░', 7, 1})) << x << "," << y;
    }
  }
  EXPECT_FALSE(ui.backend().frame().caret_visible);
}

// A caption longer than its form is cut; a control wider than the client area stops at
// the form's frame.
TEST(RenderForms, CaptionAndControlsAreCutToTheForm) {
  static const forms::FormDefinition narrow{
      {"NARROW", "A very long caption", 15, 60, 6, 10},
      {{1, "wide", Kind::kLabel, "0123456789ABCDEFGHIJ", 0, 0, 1, 20, 0}},
      {}};
  Ui ui;
  ui.define(narrow);
  ui.start("NARROW");
  EXPECT_EQ(cells_at(ui, 60, 15, 10), "╔ A very ╗");
  EXPECT_EQ(cells_at(ui, 60, 16, 11), "║01234567║░");
}

// Forms may stand partly off the screen: what is on it is drawn, nothing is written past it.
void fill_edge(Form& self) {
  for (int i = 0; i < 30; ++i) self["list"].add_item("Row " + std::to_string(i));
  self.other("CORNER").show();
}
TEST(RenderForms, FormsPartlyOffTheScreenAreClipped) {
  static const forms::FormDefinition edge{
      {"EDGE", "Edge", 20, 70, 10, 20},
      {{1, "list", Kind::kListBox, "", 0, 0, 8, 18, 0},
       {2, "name", Kind::kTextBox, "typed text", 1, 4, 3, 30, 1}},
      {{"", Event::kLoad, fill_edge}}};
  static const forms::FormDefinition corner{
      {"CORNER", "Corner", -2, -5, 8, 20},
      {{1, "note", Kind::kLabel, "0123456789", 1, 0, 1, 18, 0}},
      {}};
  Ui ui;
  ui.define(edge);
  ui.define(corner);
  ui.start("EDGE");
  EXPECT_EQ(cells_at(ui, 70, 20, 10), "╔══════ Ed");
  EXPECT_EQ(cells_at(ui, 70, 21, 10), "║╔════════");
  EXPECT_EQ(cells_at(ui, 70, 22, 10), "║║Row┌────");
  EXPECT_EQ(cells_at(ui, 70, 23, 10), "║║Row│type");
  EXPECT_EQ(cells_at(ui, 70, 24, 10), "║║Row└────");
  // CORNER's frame starts above and left of the screen; its right side is column 14.
  EXPECT_EQ(cells_at(ui, 0, 0, 16), "456789        │░");
  EXPECT_EQ(cells_at(ui, 0, 5, 16), "──────────────┘░");
  ui.send(InputEvent::mouse(MouseAction::kMove, 79, 24));
  ui.send(InputEvent::mouse(MouseAction::kMove, 0, 0));
  EXPECT_EQ(colours_at(ui, 0, 0), (Colours{7, 0}));
}

// One form with most controls, black on white. Screen positions are the form's plus one.
void nothing(Form&) {}
const forms::FormDefinition& controls_form() {
  static const forms::FormDefinition definition{
      {"CTRL", "Controls", 0, 0, 20, 60},
      {
          {1, "ok", Kind::kCommandButton, "&OK", 0, 1, 3, 10, 0},
          {2, "tick", Kind::kCheckBox, "&Tick me", 3, 1, 1, 14, 1, {.value = 1}},
          {3, "north", Kind::kOptionButton, "&North", 4, 1, 1, 12, 2, {.value = 1}},
          {4, "south", Kind::kOptionButton, "&South", 5, 1, 1, 12, 3},
          {5, "off", Kind::kCommandButton, "O&ff", 0, 12, 3, 10, 4, {.enabled = false}},
          {6,
           "title",
           Kind::kLabel,
           "&Centred",
           7,
           1,
           1,
           20,
           5,
           {.fg = 11, .bg = 1, .align = forms::Align::kCentre}},
          {7, "pic", Kind::kPictureBox, "", 9, 1, 5, 12, 6},
          {8, "inside", Kind::kLabel, "Inside the box!", 0, 0, 1, 30, 7, {.parent = "pic"}},
          {9, "gone", Kind::kLabel, "Gone", 5, 0, 1, 5, 8, {.parent = "pic"}},
          {10, "bar", Kind::kHScrollBar, "", 16, 20, 1, 12, 9, {.value = 10, .max = 10}},
          {11, "vbar", Kind::kVScrollBar, "", 0, 40, 6, 1, 10, {.value = 2, .max = 4}},
          {12, "dim", Kind::kCheckBox, "&Dim", 6, 1, 1, 12, 11, {.enabled = false}},
          {13, "tiny", Kind::kCommandButton, "Tiny", 17, 1, 1, 8, 12},
      },
      {{"ok", Event::kClick, nothing}}};
  return definition;
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.define(controls_form());
    ui.start("CTRL");
  }
  Ui ui;
};

TEST_F(Controls, ChoicesShowTheirValuesAndTheFocusedMarkerStandsOut) {
  EXPECT_EQ(cells_at(ui, 2, 4, 11), "[X] Tick me");
  EXPECT_EQ(cells_at(ui, 2, 5, 9), "(•) North");
  EXPECT_EQ(cells_at(ui, 2, 6, 9), "( ) South");
  EXPECT_EQ(cells_at(ui, 2, 7, 8), "[ ] Dim ");
  expect_span_colours(ui, 2, 4, 3, kFormColours);

  ui.key(Key::kTab);  // to the check box
  expect_span_colours(ui, 2, 4, 3, (Colours{7, 0}));
  expect_span_colours(ui, 7, 4, 6, kFormColours);
  ui.type(" ");
  EXPECT_EQ(cells_at(ui, 2, 4, 11), "[ ] Tick me");

  ui.click(8, 6);  // on the caption, so that the pointer cell is not the marker
  EXPECT_EQ(cells_at(ui, 2, 5, 9), "( ) North");
  EXPECT_EQ(cells_at(ui, 2, 6, 9), "(•) South");
  expect_span_colours(ui, 2, 6, 3, (Colours{7, 0}));
  expect_span_colours(ui, 2, 4, 3, kFormColours);
}

TEST_F(Controls, AccessLettersAreHighlightedExceptOnDisabledControls) {
  struct Case {
    int x, y;
    const char* glyph;
    Colours colours;
    const char* what;
  };
  const Case cases[] = {
      {6, 2, "O", {14, 7}, "button letter: yellow on a light background"},
      {7, 2, "K", {0, 7}, "the rest of the caption"},
      {6, 4, "T", {14, 7}, "check box letter"},
      {8, 8, "C", {15, 1}, "label letter: bright white on a dark background"},
      {9, 8, "e", {11, 1}, "the rest of the label"},
      {16, 2, "O", {8, 7}, "disabled button: dark grey"},
      {17, 2, "f", {8, 7}, "disabled button's letter: not highlighted"},
      {6, 7, "D", {8, 7}, "disabled check box's letter"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cells_at(ui, c.x, c.y, 1), c.glyph) << c.what;
    EXPECT_EQ(colours_at(ui, c.x, c.y), c.colours) << c.what;
  }
  EXPECT_EQ(cells_at(ui, 2, 8, 20), "      Centred       ");
}

TEST_F(Controls, FocusedButtonIsDoubleFramedAndHeldButtonInverted) {
  EXPECT_EQ(cells_at(ui, 2, 1, 10), "╔════════╗");
  EXPECT_EQ(cells_at(ui, 2, 2, 10), "║   OK   ║");
  EXPECT_EQ(cells_at(ui, 13, 1, 10), "┌────────┐");
  ui.key(Key::kTab);
  EXPECT_EQ(cells_at(ui, 2, 1, 10), "┌────────┐");

  ui.send(InputEvent::mouse(MouseAction::kPress, 4, 2));
  expect_span_colours(ui, 2, 1, 10, (Colours{7, 0}));
  EXPECT_EQ(cells_at(ui, 2, 1, 10), "╔════════╗");
  ui.send(InputEvent::mouse(MouseAction::kRelease, 4, 2));
  EXPECT_EQ(colours_at(ui, 2, 1), kFormColours);

  // A one-row button has no box: its focus shows as reversed colours.
  EXPECT_EQ(cells_at(ui, 2, 18, 8), "  Tiny  ");
  expect_span_colours(ui, 2, 18, 8, kFormColours);
  ui.click(2, 18);
  expect_span_colours(ui, 3, 18, 7, (Colours{7, 0}));
}

TEST_F(Controls, PictureBoxClipsItsChildren) {
  EXPECT_EQ(cells_at(ui, 2, 10, 12), "┌──────────┐");
  EXPECT_EQ(cells_at(ui, 2, 11, 12), "│Inside the│");
  EXPECT_EQ(cells_at(ui, 2, 14, 12), "└──────────┘");
  // A child placed below the box's inner area is not drawn at all.
  EXPECT_EQ(cells_at(ui, 2, 16, 6), "      ");
  EXPECT_EQ(cells_at(ui, 3, 16, 1), " ");
}

TEST_F(Controls, ScrollBarThumbsFollowTheirValues) {
  // Horizontal, value at its maximum: the thumb in the last trough cell.
  EXPECT_EQ(cells_at(ui, 21, 17, 12), "◄░░░░░░░░░█►");
  // Vertical, value 2 of 0..4: the middle of a four-cell trough.
  std::string column;
  for (int y = 1; y <= 6; ++y) column += cells_at(ui, 41, y, 1);
  EXPECT_EQ(column, "▲░░█░▼");

  ui.click(21, 17);  // the left arrow: one step down, and the focus
  EXPECT_EQ(cells_at(ui, 21, 17, 12), "◄░░░░░░░░█░►");
  EXPECT_EQ(colours_at(ui, 30, 17), (Colours{14, 7}));  // focused: highlighted thumb
  ui.key(Key::kHome);
  EXPECT_EQ(cells_at(ui, 21, 17, 12), "◄█░░░░░░░░░►");
  ui.key(Key::kTab);
  EXPECT_EQ(colours_at(ui, 22, 17), kFormColours);
}

// Lists: ten items in four rows, and a list of awkward names that fits.
void fill_lists(Form& self) {
  for (int i = 0; i < 10; ++i) self["list"].add_item("Item " + std::to_string(i));
  for (const char* name : {"tab\there", "esc\x1b[31m", "c1\xC2\x85x",
                           "bad\xFF"
                           "byte",
                           "wide\u6F22\u5B57", "\u00DCmlaut\u00E9"}) {
    self["names"].add_item(name);
  }
}
const forms::FormDefinition& lists_form() {
  static const forms::FormDefinition definition{
      {"LISTS", "Lists", 0, 0, 20, 60},
      {
          {1, "list", Kind::kListBox, "", 0, 1, 6, 20, 0},
          {2, "names", Kind::kListBox, "", 0, 25, 8, 20, 1},
      },
      {{"", Event::kLoad, fill_lists}}};
  return definition;
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.define(lists_form());
    ui.start("LISTS");
  }
  // The right frame column of the first list, inner rows 2..5.
  std::string bar() const {
    std::string column;
    for (int y = 2; y <= 5; ++y) column += cells_at(ui, 21, y, 1);
    return column;
  }
  Ui ui;
};

TEST_F(Lists, SelectedRowIsReversedAndBrighterWithTheFocus) {
  EXPECT_EQ(cells_at(ui, 2, 2, 20), "║Item 0            ▲");
  expect_span_colours(ui, 3, 2, 18, kFormColours);
  ui.key(Key::kDown);  // the list has the focus: selects the first item
  expect_span_colours(ui, 3, 2, 18, (Colours{15, 1}));
  expect_span_colours(ui, 3, 3, 18, kFormColours);
  EXPECT_EQ(cells_at(ui, 2, 1, 1), "╔");  // the focused list's frame

  ui.key(Key::kTab);
  expect_span_colours(ui, 3, 2, 18, (Colours{7, 0}));
  EXPECT_EQ(cells_at(ui, 2, 1, 1), "┌");
}

TEST_F(Lists, ScrollBarOnTheFrameTracksTheTopRow) {
  EXPECT_EQ(bar(), "▲█░▼");
  ui.key(Key::kEnd);  // the last item: rows 6..9 shown
  EXPECT_EQ(bar(), "▲░█▼");
  EXPECT_EQ(cells_at(ui, 3, 2, 6), "Item 6");
  EXPECT_EQ(cells_at(ui, 3, 5, 6), "Item 9");
  ui.keys({Key::kUp, Key::kUp, Key::kUp, Key::kUp});
  EXPECT_EQ(cells_at(ui, 3, 2, 6), "Item 5");
  EXPECT_EQ(bar(), "▲░█▼");
  ui.key(Key::kHome);
  EXPECT_EQ(bar(), "▲█░▼");
}

TEST_F(Lists, NamesAreShownSafelyOneCellPerCharacter) {
  const char* const expected[] = {"tab?here", "esc?[31m", "c1?x", "bad?byte", "wide??", "Ümlauté"};
  for (int row = 0; row < 6; ++row) {
    const std::string shown = cells_at(ui, 27, 2 + row, 10);
    EXPECT_EQ(shown.substr(0, std::string(expected[row]).size()), expected[row]) << row;
  }
  // Six items in six rows: no scroll bar, the frame stays whole, nothing spills over it.
  for (int y = 2; y <= 7; ++y) EXPECT_EQ(cells_at(ui, 45, y, 2), "│ ") << y;
}

// Asks with the focus back in the first text box, which must then show no caret: its form
// is not the active one while the box is open.
void ask(Form& self) {
  self.set_focus(self["name"]);
  self.registry().message_box("Sure?", forms::Buttons::kOkCancel, "Question");
}
const forms::FormDefinition& text_form() {
  static const forms::FormDefinition definition{
      {"TEXT", "Text", 0, 0, 12, 40},
      {
          {1, "name", Kind::kTextBox, "hello", 0, 1, 3, 10, 0},
          {2, "other", Kind::kTextBox, "", 3, 1, 3, 10, 1},
          {3, "ask", Kind::kCommandButton, "&Ask", 6, 1, 3, 10, 2},
      },
      {{"ask", Event::kClick, ask}}};
  return definition;
}

class TextBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.define(text_form());
    ui.start("TEXT");
  }
  void expect_caret(int x, int y) {
    const screen::Frame frame = ui.backend().frame();
    EXPECT_TRUE(frame.caret_visible);
    EXPECT_EQ(frame.caret_x, x);
    EXPECT_EQ(frame.caret_y, y);
  }
  Ui ui;
};

// The text selected when the box took the focus is marked like a focused list's selected
// row; only while the box has the focus, and only the part that is selected.
TEST_F(TextBoxes, SelectionIsMarkedWhileTheBoxHasTheFocus) {
  EXPECT_EQ(cells_at(ui, 2, 2, 10), "║hello   ║");
  expect_span_colours(ui, 3, 2, 5, (Colours{15, 1}));
  expect_span_colours(ui, 8, 2, 3, kFormColours);
  expect_caret(8, 2);
  ui.shift(Key::kLeft);
  ui.shift(Key::kLeft);  // "hel" stays selected
  expect_span_colours(ui, 3, 2, 3, (Colours{15, 1}));
  expect_span_colours(ui, 6, 2, 2, kFormColours);
  expect_caret(6, 2);
  ui.key(Key::kTab);
  expect_span_colours(ui, 3, 2, 5, kFormColours);
}

TEST_F(TextBoxes, CaretFollowsTheFocusedTextBoxAndItsScroll) {
  EXPECT_EQ(cells_at(ui, 2, 2, 10), "║hello   ║");
  expect_caret(8, 2);
  ui.key(Key::kEnd);  // keep the text, which is selected while the box has just the focus
  ui.type("world!");  // longer than the eight text cells: scrolled to keep the caret shown
  EXPECT_EQ(cells_at(ui, 2, 2, 10), "║oworld! ║");
  expect_caret(10, 2);
  ui.key(Key::kHome);
  EXPECT_EQ(cells_at(ui, 2, 2, 10), "║hellowor║");
  expect_caret(3, 2);
  ui.key(Key::kTab);
  EXPECT_EQ(cells_at(ui, 2, 2, 10), "│hellowor│");
  expect_caret(3, 5);
  ui.key(Key::kTab);  // a button has the focus: no caret anywhere
  EXPECT_FALSE(ui.backend().frame().caret_visible);
}

TEST_F(TextBoxes, MessageBoxLiesOnTopAndTakesTheActiveLook) {
  ui.alt('a');
  // A 26 x 8 box centred on the screen, over the form.
  EXPECT_EQ(cells_at(ui, 27, 8, 26), "╔═══════ Question ═══════╗");
  expect_span_colours(ui, 27, 8, 26, kTitleColours);
  EXPECT_EQ(cells_at(ui, 27, 10, 7), "║ Sure?");
  EXPECT_EQ(cells_at(ui, 0, 0, 1), "┌");
  expect_span_colours(ui, 0, 0, 27, kFormColours);
  EXPECT_FALSE(ui.backend().frame().caret_visible);

  ui.key(Key::kEscape);
  EXPECT_FALSE(ui.shows("Question"));
  EXPECT_EQ(cells_at(ui, 0, 0, 1), "╔");
  expect_caret(8, 2);
}

void show_glyph_form(Form& self) { self.other("GLYPH").show(); }
const forms::FormDefinition& mouse_form() {
  static const forms::FormDefinition definition{
      {"MOUSE", "Mouse", 2, 2, 10, 40},
      {
          {1, "hand", Kind::kCommandButton, "Hand", 0, 1, 3, 10, 0, {.mouse_glyph = 24}},
          {2, "plain", Kind::kLabel, "plain", 4, 1, 1, 10, 1},
      },
      {{"", Event::kLoad, show_glyph_form}}};
  return definition;
}
const forms::FormDefinition& glyph_form() {
  static const forms::FormDefinition definition{
      {"GLYPH", "Glyph", 2, 45, 10, 30, {.mouse_glyph = 15}},
      {{1, "note", Kind::kLabel, "note", 0, 0, 1, 5, 0}},
      {}};
  return definition;
}

TEST(RenderMouse, PointerShowsTheGlyphOfControlThenFormElseAnInvertedCell) {
  Ui ui;
  ui.define(mouse_form());
  ui.define(glyph_form());
  ui.start("MOUSE");
  // No pointer before the mouse has been seen.
  EXPECT_EQ(ui.cell(0, 0), (screen::Cell{U'░', 7, 1}));

  struct Case {
    int x, y;
    const char* glyph;
    Colours colours;
    const char* what;
  };
  const Case cases[] = {
      {6, 4, "↑", {7, 0}, "the button's own glyph"},
      {4, 7, "p", {7, 0}, "a label without a glyph, on a form without one: inverted"},
      {47, 3, "☼", {7, 0}, "a label without a glyph: its form's glyph"},
      {60, 8, "☼", {7, 0}, "the form's client area"},
      {79, 24, "░", {1, 7}, "the desktop: inverted"},
  };
  for (const Case& c : cases) {
    ui.send(InputEvent::mouse(MouseAction::kMove, c.x, c.y));
    EXPECT_EQ(cells_at(ui, c.x, c.y, 1), c.glyph) << c.what;
    EXPECT_EQ(colours_at(ui, c.x, c.y), c.colours) << c.what;
  }
  // The cells the pointer left are drawn as they are.
  EXPECT_EQ(ui.cell(6, 4), (screen::Cell{U' ', 0, 7}));
  EXPECT_EQ(ui.cell(4, 7), (screen::Cell{U'p', 0, 7}));
}

const forms::FormDefinition& files_form() {
  static const forms::FormDefinition definition{
      {"FILES", "Files", 0, 0, 20, 60},
      {
          {1, "drive", Kind::kDriveList, "", 0, 1, 1, 20, 0},
          {2, "dir", Kind::kDirList, "", 2, 1, 8, 20, 1},
          {3, "files", Kind::kFileList, "", 2, 25, 8, 20, 2, {.pattern = "*.WAD"}},
      },
      {}};
  return definition;
}

class FileControls : public ::testing::Test {
 protected:
  static testing::UiOptions options(const testing::TempDir& c, const testing::TempDir& d) {
    c.dir("doom/wads");
    c.dir("doom/maps");
    c.file("doom/doom.wad");
    c.file("doom/readme.txt");
    testing::UiOptions options;
    options.drives = {{'C', c.path(), ""}, {'D', d.path(), "GAMES"}};
    options.current_directory = c.path() + "/doom";
    return options;
  }
  void SetUp() override {
    ui.define(files_form());
    ui.start("FILES");
  }
  testing::TempDir c_drive, d_drive;
  Ui ui{options(c_drive, d_drive)};
};

TEST_F(FileControls, DirectoryChainIsIndentedAndTheFileListFiltered) {
  EXPECT_EQ(cells_at(ui, 2, 1, 20), "C:                 ▼");
  expect_span_colours(ui, 2, 1, 20, (Colours{7, 0}));  // the focused field
  const char* const rows[] = {"C:\\     ", " doom   ", "  maps  ", "  wads  ", "        "};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(cells_at(ui, 3, 4 + r, 8), rows[r]) << r;
  // The current directory is the cursor: the list has no focus, so plainly reversed.
  expect_span_colours(ui, 3, 5, 18, (Colours{7, 0}));
  expect_span_colours(ui, 3, 6, 18, kFormColours);
  EXPECT_EQ(cells_at(ui, 27, 4, 10), "doom.wad  ");
  EXPECT_EQ(cells_at(ui, 27, 5, 10), "          ");
}

TEST_F(FileControls, OpenDriveListLiesOverTheControlsBelow) {
  ui.key(Key::kDown);
  ASSERT_TRUE(ui.form("FILES")["drive"].dropped_down());
  EXPECT_EQ(cells_at(ui, 2, 2, 20), "┌──────────────────┐");
  EXPECT_EQ(cells_at(ui, 2, 3, 20), "│C:                │");
  EXPECT_EQ(cells_at(ui, 2, 4, 20), "│D: [GAMES]        │");
  EXPECT_EQ(cells_at(ui, 2, 5, 20), "└──────────────────┘");
  expect_span_colours(ui, 3, 3, 18, (Colours{15, 1}));
  ui.key(Key::kDown);
  expect_span_colours(ui, 3, 3, 18, kFormColours);
  expect_span_colours(ui, 3, 4, 18, (Colours{15, 1}));
  ui.key(Key::kEscape);
  EXPECT_EQ(cells_at(ui, 3, 4, 4), "C:\\ ");
}

}  // namespace
}  // namespace ravlo
