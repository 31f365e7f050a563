// The toolkit model driven through the headless back end with small test forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui.h"

namespace ravlo {
namespace {

using forms::Align;
using forms::Event;
using forms::Form;
using forms::Kind;
using screen::Key;
using testing::Ui;

// What ties a form unit's control numbers to its table's names, checked as the units check
// them: at compile time.
constexpr forms::ControlRow kNumberedRows[] = {
    {1, "Label1", Kind::kLabel, "", 0, 0, 1, 1, 0},
    {2, "Label2", Kind::kLabel, "", 1, 0, 1, 1, 1},
    {3, "Label10", Kind::kLabel, "", 2, 0, 1, 1, 2},
    {4, "slot0", Kind::kLabel, "", 3, 0, 1, 1, 3},
};
static_assert(forms::row_named(kNumberedRows, 2, "Label2"));
static_assert(!forms::row_named(kNumberedRows, 2, "Label1"));
static_assert(!forms::row_named(kNumberedRows, 5, "Label1"));  // no row of that number
static_assert(forms::rows_named(kNumberedRows, 1, 2, "Label", 1));
static_assert(!forms::rows_named(kNumberedRows, 1, 3, "Label", 1));  // Label10 where Label3 was
static_assert(!forms::rows_named(kNumberedRows, 3, 3, "Label", 1));  // Label10 is not Label1
static_assert(forms::rows_named(kNumberedRows, 3, 3, "Label", 10));
static_assert(forms::rows_named(kNumberedRows, 4, 4, "slot", 0));
static_assert(!forms::rows_named(kNumberedRows, 4, 5, "slot", 0));  // the run goes past the table

// Handlers write what happened into the label "log", so tests read events as text.
void note(Form& self, const std::string& what) {
  self["log"].set_caption(self["log"].caption() + what + ";");
}
void ok_click(Form& self) { note(self, "ok"); }
void check_click(Form& self) { note(self, "check=" + std::to_string(self["check"].value())); }
void north_click(Form& self) { note(self, "north"); }
void south_click(Form& self) { note(self, "south"); }
void bar_change(Form& self) { note(self, "bar=" + std::to_string(self["bar"].value())); }
void main_load(Form& self) { note(self, "load"); }
void other_click(Form& self) { self.other("SECOND").show(); }
void ask_click(Form& self) {
  const int answer =
      self.registry().message_box("Really & truly?", forms::Buttons::kOkCancel, "Question");
  note(self, "answer=" + std::to_string(answer));
}
void retry_click(Form& self) {
  const int answer = self.registry().message_box("Drive?", forms::Buttons::kRetryCancel, "ERROR");
  note(self, "answer=" + std::to_string(answer));
}
void quit_click(Form& self) { self.registry().end_program(0); }
void main_paste(Form& self) { note(self, "paste=" + self.pasted()); }
void on_interrupt(forms::Registry& registry) { note(registry.form("MAIN"), "interrupt"); }

const forms::FormDefinition& main_form() {
  static const forms::FormDefinition definition{
      {"MAIN", "Main", 1, 1, 22, 60},
      {
          // no. name     kind                  caption       top left h  w   tab
          {1, "ok", Kind::kCommandButton, "&OK", 0, 1, 3, 12, 0},
          {2, "check", Kind::kCheckBox, "&Tick me", 3, 1, 1, 20, 2},
          {3, "off", Kind::kCommandButton, "O&ff", 0, 14, 3, 12, 1, {.enabled = false}},
          {4, "north", Kind::kOptionButton, "&North", 4, 1, 1, 12, 3, {.value = 1}},
          {5, "south", Kind::kOptionButton, "&South", 5, 1, 1, 12, 4},
          {6, "caption", Kind::kLabel, "Na&me:", 6, 1, 1, 6, 5},
          {7, "name", Kind::kTextBox, "abc", 7, 1, 3, 12, 6},
          {8, "list", Kind::kListBox, "", 10, 1, 6, 20, 7},
          {9,
           "bar",
           Kind::kHScrollBar,
           "",
           16,
           1,
           1,
           12,
           8,
           {.value = 1, .min = 1, .max = 11, .small_change = 1, .large_change = 5}},
          {10, "log", Kind::kLabel, "", 19, 1, 1, 56, 9},
          {11, "other", Kind::kCommandButton, "Oth&er", 0, 27, 3, 12, 10},
          {12, "ask", Kind::kCommandButton, "&Ask", 0, 40, 3, 10, 11},
          {13, "amp", Kind::kLabel, "R&&D", 6, 10, 1, 6, 12},
          {14, "retry", Kind::kCommandButton, "&Retry", 3, 40, 3, 10, 13},
          {15, "quit", Kind::kCommandButton, "&Quit", 6, 40, 3, 10, 14},
      },
      {
          {"", Event::kLoad, main_load},
          {"ok", Event::kClick, ok_click},
          {"check", Event::kClick, check_click},
          {"north", Event::kClick, north_click},
          {"south", Event::kClick, south_click},
          {"bar", Event::kChange, bar_change},
          {"other", Event::kClick, other_click},
          {"ask", Event::kClick, ask_click},
          {"retry", Event::kClick, retry_click},
          {"quit", Event::kClick, quit_click},
          {"", Event::kPaste, main_paste},
      }};
  return definition;
}

const forms::FormDefinition& second_form() {
  static const forms::FormDefinition definition{
      {"SECOND", "Second", 10, 40, 8, 30},
      {
          {1, "hello", Kind::kCommandButton, "&Hello", 1, 1, 3, 12, 0},
          {2, "log", Kind::kLabel, "", 4, 1, 1, 26, 1},
      },
      {{"hello", Event::kClick, ok_click}}};
  return definition;
}

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.define(main_form());
    ui.define(second_form());
    ui.start("main");
  }
  Form& main() { return ui.form("MAIN"); }
  std::string log() { return main()["log"].caption(); }
  // Screen cell of a control's first cell.
  std::pair<int, int> at(const char* control) {
    const forms::Rect r = main()[control].screen_rect();
    return {r.left, r.top};
  }
  Ui ui;
};

// A copy of a list's row texts shares them until either side changes them, and a change on
// one side never shows on the other.
TEST(RowTexts, ACopyKeepsItsTextsWhenTheOriginalChanges) {
  forms::RowTexts original(std::vector<std::string>{"a"});
  original.own().push_back("b");  // the list's own: changed in place
  const forms::RowTexts copy = original;
  EXPECT_EQ(&copy.all(), &original.all());
  original.own().push_back("c");
  EXPECT_EQ(original, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(copy, (std::vector<std::string>{"a", "b"}));

  forms::RowTexts assigned;
  assigned = original;
  assigned.own().push_back("d");
  EXPECT_EQ(original, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(assigned, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(FormsTest, RegistryFindsFormsAndControlsWithoutRegardToCaseAndLoadsOnce) {
  EXPECT_EQ(&ui.form("main"), &ui.form("MaIn"));
  EXPECT_EQ(&main()["CHECK"], &main()[2]);
  EXPECT_EQ(main()[0].name(), "MAIN");
  EXPECT_EQ(log(), "load;");  // one load event, however often it is touched
  EXPECT_FALSE(ui.registry().loaded("SECOND"));
  EXPECT_THROW(main()["nothing"], std::out_of_range);
  EXPECT_THROW(ui.form("NOFORM"), std::out_of_range);
}

TEST_F(FormsTest, FocusStartsOnLowestTabIndexAndTabWalksTheOrder) {
  // Tab order: ok(0), [off(1) disabled], check(2), north(3, selected), [south(4) not a stop],
  // [caption label], name(6), list(7), bar(8), other(10), ask(11), retry(13), quit(14).
  EXPECT_EQ(main().focused()->name(), "ok");
  const std::vector<std::string> forward = {"check", "north", "name",  "list", "bar",
                                            "other", "ask",   "retry", "quit", "ok"};
  for (const std::string& expected : forward) {
    ui.key(Key::kTab);
    EXPECT_EQ(main().focused()->name(), expected);
  }
  ui.key(Key::kBackTab);
  EXPECT_EQ(main().focused()->name(), "quit");
}

TEST_F(FormsTest, OptionGroupHasOneTabStopAndArrowsSelectWithinIt) {
  ui.keys({Key::kTab, Key::kTab});
  ASSERT_EQ(main().focused()->name(), "north");
  ui.key(Key::kDown);
  EXPECT_EQ(main()["south"].value(), 1);
  EXPECT_EQ(main()["north"].value(), 0);
  EXPECT_EQ(main().focused()->name(), "south");
  ui.key(Key::kTab);
  ui.key(Key::kBackTab);
  EXPECT_EQ(main().focused()->name(), "south");  // the selected one is now the stop
  EXPECT_EQ(log(), "load;south;");
}

// The group's one stop follows its selection, from either side and however it was chosen;
// the buttons that are not selected are passed over.
TEST_F(FormsTest, TabEntersTheOptionGroupOnItsSelectedButton) {
  ui.alt('s');
  ASSERT_EQ(main()["south"].value(), 1);
  ui.alt('o');  // the focus away from the group, before it
  ui.keys({Key::kTab, Key::kTab});
  EXPECT_EQ(main().focused()->name(), "south");
  ui.keys({Key::kTab, Key::kBackTab});
  EXPECT_EQ(main().focused()->name(), "south");
  ui.key(Key::kBackTab);
  EXPECT_EQ(main().focused()->name(), "check");  // not north on the way

  main()["north"].set_value(1);  // from code, while the focus is elsewhere
  ui.key(Key::kTab);
  EXPECT_EQ(main().focused()->name(), "north");
  ui.key(Key::kTab);
  EXPECT_EQ(main().focused()->name(), "name");
}

// A group with nothing selected is one stop too: its first button in tab order.
TEST_F(FormsTest, OptionGroupWithNothingSelectedStopsOnItsFirstButton) {
  main()["north"].set_value(0);
  ui.alt('t');
  ui.key(Key::kTab);
  EXPECT_EQ(main().focused()->name(), "north");
  ui.key(Key::kTab);
  EXPECT_EQ(main().focused()->name(), "name");
  ui.key(Key::kBackTab);
  EXPECT_EQ(main().focused()->name(), "north");
  EXPECT_EQ(main()["north"].value(), 0);  // reaching the group selects nothing
}

TEST_F(FormsTest, AccessKeysPressToggleSelectAndFocus) {
  ui.alt('t');
  EXPECT_EQ(main()["check"].value(), 1);
  EXPECT_EQ(main().focused()->name(), "check");
  ui.alt('O');  // upper case works too
  ui.alt('s');
  ui.alt('s');  // choosing the selected option again raises nothing
  ui.alt('f');  // a disabled button ignores its key
  EXPECT_EQ(log(), "load;check=1;ok;south;");
  ui.alt('m');  // a label's key moves the focus to the next control in tab order
  EXPECT_EQ(main().focused()->name(), "name");
  EXPECT_EQ(main()["amp"].shown_caption(), "R&D");
  EXPECT_EQ(main()["amp"].access_key(), 0U);
}

TEST_F(FormsTest, PlainLetterIsAnAccessKeyOnButtonsButTypesInATextBox) {
  ui.type("t");
  EXPECT_EQ(main()["check"].value(), 1);
  ui.alt('m');
  ASSERT_EQ(main().focused()->name(), "name");
  ui.type("t");  // over the text, which was selected when the box took the focus
  EXPECT_EQ(main()["name"].selected_text(), "t");
  EXPECT_EQ(main()["check"].value(), 1);
}

// However a text box takes the focus (an access key, Tab, Shift+Tab, its form shown), its
// whole text is selected, so that typing replaces it.
TEST_F(FormsTest, TextBoxSelectsItsWholeTextWhenItTakesTheFocus) {
  forms::Control& box = main()["name"];
  const auto expect_all_selected = [&](const char* how) {
    EXPECT_EQ(main().focused(), &box) << how;
    EXPECT_EQ(box.selection_start(), 0) << how;
    EXPECT_EQ(box.selection_end(), 3) << how;
  };
  ui.alt('m');
  expect_all_selected("access key");
  ui.keys({Key::kEnd, Key::kTab, Key::kBackTab});
  expect_all_selected("Shift+Tab");
  ui.keys({Key::kHome, Key::kBackTab, Key::kTab});
  expect_all_selected("Tab");
  ui.key(Key::kEnd);
  main().hide();
  main().show();
  expect_all_selected("form shown");
  ui.type("xyz");
  EXPECT_EQ(box.selected_text(), "xyz");
}

// The editing keys act on the selection; Shift with an arrow, Home or End extends it. Each
// case starts with "abc" wholly selected and the caret after it.
TEST_F(FormsTest, TextBoxEditingKeysWorkOnTheSelection) {
  struct Case {
    const char* name;
    std::vector<screen::InputEvent> input;
    std::string text;
    int caret;
    int anchor;
  };
  const auto key = [](Key k) { return screen::InputEvent::key_press(k); };
  const auto shifted = [](Key k) {
    screen::InputEvent e = screen::InputEvent::key_press(k);
    e.shift = true;
    return e;
  };
  const auto ch = [](char32_t c) { return screen::InputEvent::character(c); };
  const std::vector<Case> cases = {
      {"typing replaces", {ch(U'x'), ch(U'é')}, "xé", 2, 2},
      {"Backspace deletes it", {key(Key::kBackspace)}, "", 0, 0},
      {"Delete deletes it", {key(Key::kDelete)}, "", 0, 0},
      {"Left collapses to its start", {key(Key::kLeft)}, "abc", 0, 0},
      {"Right collapses to its end",
       {key(Key::kHome), shifted(Key::kRight), key(Key::kRight)},
       "abc",
       1,
       1},
      {"Shift+Left selects backwards",
       {key(Key::kEnd), shifted(Key::kLeft), shifted(Key::kLeft), ch(U'Z')},
       "aZ",
       2,
       2},
      {"Shift+Right selects forwards", {key(Key::kHome), shifted(Key::kRight)}, "abc", 1, 0},
      {"Shift+Home from the end", {key(Key::kEnd), shifted(Key::kHome)}, "abc", 0, 3},
      {"Shift+End and Delete",
       {key(Key::kLeft), key(Key::kRight), shifted(Key::kEnd), key(Key::kDelete)},
       "a",
       1,
       1},
      {"the anchor stays put across the caret",
       {key(Key::kLeft), key(Key::kRight), shifted(Key::kRight), shifted(Key::kLeft),
        shifted(Key::kLeft), key(Key::kBackspace)},
       "bc",
       0,
       0},
      {"no selection: Backspace deletes one", {key(Key::kEnd), key(Key::kBackspace)}, "ab", 2, 2},
  };
  forms::Control& box = main()["name"];
  ui.alt('m');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.set_text("abc");
    ui.keys({Key::kTab, Key::kBackTab});  // back into the box: all selected
    ASSERT_EQ(main().focused(), &box);
    for (const screen::InputEvent& event : c.input) ui.send(event);
    EXPECT_EQ(box.selected_text(), c.text);
    EXPECT_EQ(box.caret(), c.caret);
    EXPECT_EQ(box.selection_start(), std::min(c.caret, c.anchor));
    EXPECT_EQ(box.selection_end(), std::max(c.caret, c.anchor));
  }
}

// A click places the caret, a drag selects what it passes over, Shift+click extends and a
// double click selects everything.
TEST_F(FormsTest, TextBoxMouseSetsCaretAndSelection) {
  forms::Control& box = main()["name"];
  box.set_text("abcdef");
  const auto [x, y] = at("name");
  const int first = x + 1;  // inside the frame
  ui.click(first + 2, y + 1);
  EXPECT_EQ(main().focused(), &box);
  EXPECT_EQ(box.caret(), 2);
  EXPECT_EQ(box.selection_start(), box.selection_end());
  ui.drag(first + 1, y + 1, first + 4, y + 1);
  EXPECT_EQ(box.selection_start(), 1);
  EXPECT_EQ(box.selection_end(), 4);
  ui.type("-");
  EXPECT_EQ(box.selected_text(), "a-ef");
  screen::InputEvent extend = screen::InputEvent::mouse(screen::MouseAction::kPress, first, y + 1);
  extend.shift = true;
  ui.send(extend);
  ui.send(screen::InputEvent::mouse(screen::MouseAction::kRelease, first, y + 1));
  EXPECT_EQ(box.selection_start(), 0);
  EXPECT_EQ(box.selection_end(), 2);
  ui.double_click(first + 3, y + 1);
  EXPECT_EQ(box.selection_start(), 0);
  EXPECT_EQ(box.selection_end(), 4);
}

TEST_F(FormsTest, EventsFromCodeOnlyWhenTheValueChanges) {
  main()["check"].set_value(0);  // unchanged: nothing
  main()["check"].set_value(1);
  main()["check"].set_value(1);
  main()["bar"].set_value(1);   // unchanged
  main()["bar"].set_value(99);  // held at the maximum
  main()["bar"].set_value(11);
  main()["north"].set_value(1);  // already selected
  main()["south"].set_value(1);
  EXPECT_EQ(log(), "load;check=1;bar=11;south;");
  EXPECT_EQ(main()["bar"].value(), 11);
  EXPECT_EQ(main()["north"].value(), 0);
}

TEST_F(FormsTest, SpaceEnterAndClicksRaiseClick) {
  ui.key(Key::kEnter);
  ui.type(" ");
  auto [x, y] = at("ok");
  ui.click(x + 2, y + 1);
  // A press that is released outside the button is no click.
  ui.drag(x + 2, y + 1, x + 30, y + 10);
  auto [cx, cy] = at("check");
  ui.click(cx, cy);
  ui.click(cx + 5, cy);
  EXPECT_EQ(log(), "load;ok;ok;ok;check=1;check=0;");
}

TEST_F(FormsTest, ListBoxSelectsByKeysAndMouseAndKeepsSelectionVisible) {
  forms::Control& list = main()["list"];
  for (int i = 0; i < 30; ++i) list.add_item("item " + std::to_string(i));
  EXPECT_EQ(list.list_index(), -1);
  EXPECT_EQ(list.selected_text(), "");
  ui.alt('m');
  ui.key(Key::kTab);
  ASSERT_EQ(main().focused()->name(), "list");
  ui.key(Key::kDown);
  EXPECT_EQ(list.selected_text(), "item 0");
  ui.key(Key::kPageDown);
  EXPECT_EQ(list.list_index(), 3);  // four rows show: a page moves by three
  ui.key(Key::kEnd);
  EXPECT_EQ(list.selected_text(), "item 29");
  EXPECT_EQ(list.rows().top, 26);
  ui.key(Key::kHome);
  EXPECT_EQ(list.rows().top, 0);
  auto [x, y] = at("list");
  ui.click(x + 2, y + 3);  // the third row
  EXPECT_EQ(list.selected_text(), "item 2");
  // Removing rows before the selection keeps the same item selected.
  list.remove_item(0);
  EXPECT_EQ(list.selected_text(), "item 2");
  list.add_item("first", 0);
  EXPECT_EQ(list.selected_text(), "item 2");
  list.remove_item(list.list_index());
  EXPECT_EQ(list.list_index(), -1);
}

TEST_F(FormsTest, TextBoxEditsInsideItsLine) {
  forms::Control& box = main()["name"];
  ui.alt('m');
  ui.keys({Key::kHome, Key::kDelete});
  ui.type("X");
  ui.keys({Key::kEnd, Key::kBackspace});
  ui.type("é 12345678901");
  EXPECT_EQ(box.selected_text(), "Xbé 12345678901");
  EXPECT_EQ(box.caret(), 15);
  EXPECT_GT(box.scroll(), 0);  // the text scrolls so the caret stays inside the ten cells
  EXPECT_LT(box.caret() - box.scroll(), 10);
  box.set_text("*.LMP");
  EXPECT_EQ(box.selected_text(), "*.LMP");
}

TEST_F(FormsTest, ScrollBarStepsByArrowsTroughThumbAndKeysWithinBounds) {
  forms::Control& bar = main()["bar"];
  auto [x, y] = at("bar");  // twelve cells: arrow, ten trough cells, arrow
  ui.click(x + 11, y);
  EXPECT_EQ(bar.value(), 2);
  ui.click(x + 8, y);  // the trough after the thumb: a large step
  EXPECT_EQ(bar.value(), 7);
  ui.click(x, y);
  EXPECT_EQ(bar.value(), 6);
  const int thumb = x + 1 + forms::thumb_offset(6, 1, 11, 10);
  ui.drag(thumb, y, x + 10, y);  // the thumb dragged to the far end
  EXPECT_EQ(bar.value(), 11);
  ui.click(x + 11, y);
  EXPECT_EQ(bar.value(), 11);
  ui.alt('m');
  ui.keys({Key::kTab, Key::kTab});
  ASSERT_EQ(main().focused()->name(), "bar");
  ui.keys({Key::kHome, Key::kLeft});
  EXPECT_EQ(bar.value(), 1);
  ui.keys({Key::kPageDown, Key::kRight});
  EXPECT_EQ(bar.value(), 7);
  EXPECT_EQ(log(), "load;bar=2;bar=7;bar=6;bar=11;bar=1;bar=6;bar=7;");
}

TEST_F(FormsTest, ShownFormComesOnTopAndAClickBringsAnotherToTheFront) {
  ui.alt('e');
  Form& second = ui.form("SECOND");
  ASSERT_TRUE(second.visible());
  EXPECT_EQ(ui.registry().active_form(), &second);
  ui.alt('h');  // keys go to the active form only
  EXPECT_EQ(second["log"].caption(), "ok;");
  EXPECT_EQ(log(), "load;");
  ui.click(3, 3);  // somewhere on MAIN that is not under SECOND
  EXPECT_EQ(ui.registry().active_form(), &main());
  second.hide();
  EXPECT_EQ(ui.registry().z_order().size(), 1U);
}

TEST_F(FormsTest, MessageBoxIsModalAndAnswers) {
  ui.alt('a');
  ASSERT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("Really & truly?"));
  EXPECT_TRUE(ui.shows("Question"));
  ui.alt('t');  // MAIN's keys do not reach it now
  auto [x, y] = at("ok");
  ui.click(x + 2, y + 1);
  EXPECT_EQ(log(), "load;");
  ui.key(Key::kTab);
  ui.key(Key::kEnter);  // Cancel
  ui.alt('a');
  ui.key(Key::kEscape);  // Escape is Cancel too
  ui.alt('a');
  ui.key(Key::kEnter);  // the focus starts on OK
  ui.alt('a');
  ASSERT_TRUE(ui.click_text("Cancel"));
  EXPECT_EQ(log(), "load;answer=2;answer=2;answer=1;answer=2;");
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(ui.registry().active_form(), &main());
}

// Ctrl+C goes to the program's interrupt handler from every form and control (none takes it
// as its own), but not out of a message box, which waits for its answer.
TEST_F(FormsTest, CtrlCIsTheProgramsInterruptWhereNoControlTakesItAndNoBoxIsOpen) {
  screen::InputEvent ctrl_c = screen::InputEvent::character(U'c');
  ctrl_c.ctrl = true;
  ui.send(ctrl_c);  // no handler: nothing at all
  EXPECT_EQ(log(), "load;");
  ui.registry().set_interrupt_handler(on_interrupt);
  ui.send(ctrl_c);  // on a button
  ui.alt('m');      // in the text box: its text stays as it was
  ui.send(ctrl_c);
  EXPECT_EQ(main()["name"].selected_text(), "abc");
  ui.key(Key::kEscape);  // after a held Escape
  ui.send(ctrl_c);
  screen::InputEvent alt_ctrl_c = ctrl_c;
  alt_ctrl_c.alt = true;  // not the interrupt key
  ui.send(alt_ctrl_c);
  EXPECT_EQ(log(), "load;interrupt;interrupt;interrupt;");
  ui.alt('a');
  ui.send(ctrl_c);
  EXPECT_TRUE(ui.registry().modal());
  ui.key(Key::kEscape);
  EXPECT_EQ(log(), "load;interrupt;interrupt;interrupt;answer=2;");
  ui.alt('e');  // another form on top
  ASSERT_EQ(ui.registry().active_form(), &ui.form("SECOND"));
  ui.send(ctrl_c);
  EXPECT_EQ(log(), "load;interrupt;interrupt;interrupt;answer=2;interrupt;");
}

TEST_F(FormsTest, RetryCancelBoxAnswersFourAndTwo) {
  ui.alt('r');
  EXPECT_TRUE(ui.shows("ERROR"));
  ui.key(Key::kEnter);  // the focus starts on Retry
  ui.alt('r');
  ui.alt('c');
  ui.alt('r');
  ui.key(Key::kEscape);
  EXPECT_EQ(log(), "load;answer=4;answer=2;answer=2;");
}

// For a terminal where Alt does not reach the program: Escape, then at any later time a
// letter, is Alt+letter, whichever control has the focus.
TEST_F(FormsTest, EscapeThenALetterIsAltLetterOnEveryKindOfControl) {
  for (const char* control : {"ok", "name", "list", "bar"}) {
    main().set_focus(main()[control]);
    const int before = main()["check"].value();
    ui.key(Key::kEscape);
    EXPECT_TRUE(ui.registry().escape_held()) << control;
    ui.type("t");  // "&Tick me"
    EXPECT_EQ(main()["check"].value(), 1 - before) << control;
    EXPECT_FALSE(ui.registry().escape_held()) << control;
  }
  EXPECT_EQ(main()["name"].selected_text(), "abc");
  EXPECT_EQ(main().focused()->name(), "check");
}

// A held Escape is let go by a second Escape, a click or a key that is no letter; the key or
// click then does what it always does.
TEST_F(FormsTest, AHeldEscapeIsLetGoByEscapeAClickOrAnotherKey) {
  struct Case {
    const char* name;
    std::function<void()> between;
    std::string text;  // the box's text after the letter that follows
  };
  const std::vector<Case> cases = {
      {"Escape", [this] { ui.key(Key::kEscape); }, "t"},
      {"click on the box",
       [this] {
         const auto [x, y] = at("name");
         ui.click(x + 3, y + 1);  // the caret after "ab"
       },
       "abtc"},
      {"a key that is no letter", [this] { ui.key(Key::kRight); }, "abct"},
      {"a digit", [this] { ui.type("1"); }, "1t"},
  };
  for (const Case& c : cases) {
    main()["name"].set_text("abc");
    main().set_focus(main()["ok"]);
    main().set_focus(main()["name"]);  // the whole text selected
    ui.key(Key::kEscape);
    c.between();
    EXPECT_FALSE(ui.registry().escape_held()) << c.name;
    ui.type("t");
    EXPECT_EQ(main()["name"].selected_text(), c.text) << c.name;
    EXPECT_EQ(main()["check"].value(), 0) << c.name;
  }
}

// In a message box Escape still answers at once, and a held Escape does not reach it.
TEST_F(FormsTest, EscapeInAMessageBoxAnswersAtOnce) {
  ui.key(Key::kEscape);
  ui.alt('a');  // Alt+A itself lets the held Escape go
  ASSERT_TRUE(ui.registry().modal());
  ui.key(Key::kEscape);
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(log(), "load;answer=2;");
  EXPECT_FALSE(ui.registry().escape_held());
}

// xterm's eight-bit meta: Alt+T comes as "ô" (t with the eighth bit). Outside a text box it
// is Alt+T where the form has that access key; in a text box it is the letter.
TEST_F(FormsTest, EightBitMetaLetterIsAltLetterOutsideATextBox) {
  main().set_focus(main()["list"]);
  ui.type("\xc3\xb4");  // U+00F4
  EXPECT_EQ(main()["check"].value(), 1);
  ui.type("\xc3\x94");  // U+00D4, Alt+Shift+T
  EXPECT_EQ(main()["check"].value(), 0);
  main().set_focus(main()["name"]);
  ui.type("\xc3\xb4");
  EXPECT_EQ(main()["name"].selected_text(), "\xc3\xb4");
  EXPECT_EQ(main()["check"].value(), 0);
}

// A paste is typed text in a text box, on one line; elsewhere the form's paste event gets
// it, and it never acts as keys.
TEST_F(FormsTest, PasteIsTextInATextBoxAndTheFormsEventElsewhere) {
  main().set_focus(main()["name"]);
  ui.paste("one\ttwo\r\nthree\nfour\x01\x1b[A\r\n");
  EXPECT_EQ(main()["name"].selected_text(), "one two three four[A");
  EXPECT_EQ(main()["name"].caret(), 20);
  ui.keys({Key::kHome, Key::kRight});
  ui.paste("\xc3\xa9\xff");  // a byte that is no UTF-8 is left out
  EXPECT_EQ(main()["name"].selected_text(), "o\xc3\xa9ne two three four[A");
  EXPECT_EQ(main()["name"].caret(), 2);
  EXPECT_EQ(log(), "load;");

  main().set_focus(main()["ok"]);
  ui.paste("t\r");  // no access key, no Enter
  EXPECT_EQ(main()["check"].value(), 0);
  EXPECT_EQ(log(), "load;paste=t\r;");
  EXPECT_TRUE(main().pasted().empty());
  ui.alt('e');  // SECOND has no paste event: ignored there
  ui.paste("x");
  EXPECT_EQ(log(), "load;paste=t\r;");
}

TEST_F(FormsTest, EndProgramStopsTheLoopWithItsStatus) {
  ui.alt('q');
  EXPECT_TRUE(ui.ended());
  EXPECT_EQ(ui.status(), 0);
  EXPECT_EQ(ui.error(), "");
}

// -- the screen-reader mode's words ---------------------------------------------------

void reader_load(Form& self) { self["list"].add_item("one"); }
void ask_until_cancelled(Form& self) {
  while (self.registry().message_box("Not ready.", forms::Buttons::kRetryCancel, "Drive") ==
         forms::kAnswerRetry) {
  }
}

const forms::FormDefinition& reader_form() {
  static const forms::FormDefinition definition{
      {"READER", "Reader", 1, 1, 16, 40},
      {
          // no. name     kind                  caption       top left h  w   tab
          {1, "retry", Kind::kCommandButton, "&Retry", 0, 1, 3, 12, 0},
          {2, "off", Kind::kCommandButton, "O&ff", 0, 14, 3, 12, 1, {.enabled = false}},
          {3, "group", Kind::kPictureBox, "", 3, 1, 4, 30, 2},
          {4, "shown", Kind::kLabel, "Shown  text", 0, 0, 1, 20, 3, {.parent = "group"}},
          {5, "hidden", Kind::kLabel, "Hidden", 1, 0, 1, 20, 4, {.fg = 7, .parent = "group"}},
          {6, "list", Kind::kListBox, "", 7, 1, 5, 20, 5},
      },
      {
          {"", Event::kLoad, reader_load},
          {"retry", Event::kClick, ask_until_cancelled},
      }};
  return definition;
}

// Names come from captions and a group's readable labels; positions count the stops alone
// (not the disabled button); a list says how many rows it has; a message box that asks again
// is said again.
TEST(Narrator, SaysEachChangeOnceAndAMessageBoxAskedAgainAgain) {
  testing::UiOptions options;
  options.screen_reader = true;
  Ui ui(std::move(options));
  ui.define(reader_form());
  ui.start("reader");
  EXPECT_EQ(ui.spoken(), "Reader window. Retry, button, 1 of 3");
  const std::vector<std::pair<std::function<void()>, std::string>> steps = {
      {[&] { ui.key(Key::kTab); }, "Shown text, group, 2 of 3"},
      {[&] { ui.key(Key::kTab); }, "list, nothing selected, 1 item"},
      {[&] { ui.key(Key::kDown); }, "one, 1 of 1"},
      {[&] { ui.key(Key::kDown); }, "one, 1 of 1"},  // nowhere to go: nothing new
      {[&] { ui.alt('r'); }, "Drive. Not ready. Retry, button"},
      {[&] { ui.key(Key::kEnter); }, "Again. Drive. Not ready. Retry, button"},
      {[&] { ui.key(Key::kEnter); }, "Drive. Not ready. Retry, button"},
      {[&] { ui.key(Key::kTab); }, "Cancel, button"},
      {[&] { ui.key(Key::kEnter); }, "Reader window. Retry, button, 1 of 3"},
  };
  for (const auto& [keys, heard] : steps) {
    keys();
    EXPECT_EQ(ui.spoken(), heard);
  }
}

// Every kind that keeps what the user set, and some that keep nothing. The directory list
// takes the file list along, as the file dialogs do.
void keep_load(Form& self) {
  for (const char* item : {"alpha", "beta", "gamma"}) self["list"].add_item(item);
}
void keep_dir(Form& self) { self["files"].set_path(self["dir"].path()); }

const forms::FormDefinition& keeping_form() {
  static const forms::FormDefinition definition{
      {"KEEP", "Keep", 0, 0, 24, 80},
      {
          {1, "check", Kind::kCheckBox, "&Check", 0, 1, 1, 12, 0},
          {2, "north", Kind::kOptionButton, "&North", 1, 1, 1, 12, 1, {.value = 1}},
          {3, "south", Kind::kOptionButton, "&South", 2, 1, 1, 12, 2},
          {4, "bar", Kind::kHScrollBar, "", 3, 1, 1, 20, 3, {.min = -5, .max = 20}},
          {5, "name", Kind::kTextBox, "", 4, 1, 3, 20, 4},
          {6, "list", Kind::kListBox, "", 7, 1, 6, 20, 5},
          {7, "drive", Kind::kDriveList, "", 0, 30, 1, 20, 6},
          {8, "dir", Kind::kDirList, "", 2, 30, 8, 20, 7},
          {9, "files", Kind::kFileList, "", 10, 30, 8, 20, 8, {.pattern = "*.WAD"}},
          {10, "log", Kind::kLabel, "", 20, 1, 1, 70, 9},
          {11, "ok", Kind::kCommandButton, "&OK", 14, 1, 3, 10, 10},
          {12, "box", Kind::kPictureBox, "", 17, 1, 3, 20, 11},
      },
      {
          {"", Event::kLoad, keep_load},
          {"check", Event::kClick, check_click},
          {"south", Event::kClick, south_click},
          {"bar", Event::kChange, bar_change},
          {"dir", Event::kChange, keep_dir},
      }};
  return definition;
}

struct Keeping {
  testing::TempDir c;
  testing::TempDir d;
  explicit Keeping() {
    c.file("doom/wads/ONE.WAD");
    c.file("doom/wads/TWO.WAD");
  }
  testing::UiOptions options() const {
    testing::UiOptions options;
    options.drives = {{'C', c.path(), ""}, {'D', d.path(), ""}, {'E', c.path() + "/gone", ""}};
    return options;
  }
};

std::optional<forms::State> kept(std::string what, std::string value) {
  return forms::State{std::move(what), std::move(value)};
}

// What each control keeps comes back on a fresh run through restore, in the order of the
// stages, and through the controls' own setters: their events run as the user's would.
TEST(ControlState, WhatEachKindKeepsComesBackThroughItsOwnEvents) {
  const Keeping drives;
  const std::vector<std::pair<std::string, std::optional<forms::State>>> expected = {
      {"check", kept("value", "1")},
      {"north", std::nullopt},  // the selected option button of the group says it all
      {"south", kept("value", "1")},
      {"bar", kept("value", "-2")},
      {"name", kept("text", "h\u00e9 & 100%")},
      {"list", kept("item", "gamma")},
      {"drive", kept("drive", "D:")},
      {"dir", kept("path", "C:\\doom\\wads")},
      {"files", kept("file", "TWO.WAD")},
      {"log", std::nullopt},
      {"ok", std::nullopt},
      {"box", std::nullopt},
  };
  {
    Ui ui(drives.options());
    ui.define(keeping_form());
    ui.start("keep");
    Form& keep = ui.form("KEEP");
    keep["check"].set_value(1);
    keep["south"].set_value(1);
    keep["bar"].set_value(-2);
    keep["name"].set_text("h\u00e9 & 100%");
    keep["list"].set_list_index(2);
    keep["drive"].set_drive("d:");
    keep["dir"].set_path("C:\\doom\\wads");
    keep["files"].set_list_index(1);
    for (const auto& [name, state] : expected) {
      EXPECT_EQ(keep[name].state(), state) << name;
    }
  }
  Ui ui(drives.options());
  ui.define(keeping_form());
  ui.start("keep");
  Form& keep = ui.form("KEEP");
  // In stage order, as a walk over the forms puts them back.
  std::vector<forms::Control*> restored;
  for (const auto& [name, state] : expected) {
    if (state) restored.push_back(&keep[name]);
  }
  std::stable_sort(restored.begin(), restored.end(),
                   [](auto* a, auto* b) { return a->restore_stage() < b->restore_stage(); });
  for (forms::Control* control : restored) {
    const auto e = std::find_if(expected.begin(), expected.end(),
                                [&](const auto& entry) { return entry.first == control->name(); });
    ASSERT_TRUE(control->accepts(*e->second)) << control->name();
    EXPECT_EQ(control->restore(*e->second), forms::Restored::kDone) << control->name();
  }
  for (const auto& [name, state] : expected) EXPECT_EQ(keep[name].state(), state) << name;
  EXPECT_EQ(keep["log"].caption(), "check=1;south;bar=-2;");
  EXPECT_EQ(keep["north"].value(), 0);
}

// A state is checked before anything changes: what the kind keeps, and the value's shape.
TEST(ControlState, StatesOfAnotherKindOrShapeAreRefused) {
  const Keeping drives;
  Ui ui(drives.options());
  ui.define(keeping_form());
  ui.start("keep");
  Form& keep = ui.form("KEEP");
  const struct {
    const char* control;
    const char* what;
    const char* value;
    bool accepted;
  } cases[] = {
      {"check", "value", "1", true},   {"check", "value", "0", true},
      {"check", "value", "7", false},  {"check", "item", "1", false},
      {"check", "value", "", false},   {"north", "value", "5", true},
      {"north", "value", "1x", false}, {"bar", "value", "-3", true},
      {"bar", "value", "x", false},    {"bar", "value", " 3", false},
      {"name", "text", "", true},      {"name", "value", "1", false},
      {"list", "item", "zzz", true},   {"drive", "drive", "Q:", true},
      {"dir", "file", "A.WAD", false}, {"log", "text", "x", false},
      {"ok", "value", "1", false},     {"box", "value", "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep[c.control].accepts({c.what, c.value}), c.accepted)
        << c.control << " " << c.what << " " << c.value;
  }
  EXPECT_THROW(keep["check"].restore({"value", "7"}), std::invalid_argument);
  EXPECT_EQ(keep["check"].value(), 0);
}

// What is no longer there is said, and the control stays as it was.
TEST(ControlState, WhatIsGoneIsToldAndNothingChanges) {
  const Keeping drives;
  Ui ui(drives.options());
  ui.define(keeping_form());
  ui.start("keep");
  Form& keep = ui.form("KEEP");
  keep["dir"].set_path("C:\\doom\\wads");
  const struct {
    const char* control;
    forms::State state;
    forms::Restored outcome;
  } cases[] = {
      {"drive", {"drive", "Q:"}, forms::Restored::kNoSuchDrive},
      {"drive", {"drive", "E:"}, forms::Restored::kDriveNotReady},
      {"dir", {"path", "C:\\nowhere"}, forms::Restored::kNoSuchDirectory},
      {"dir", {"path", "C:\\doom\\wads\\ONE.WAD"}, forms::Restored::kNoSuchDirectory},
      {"files", {"file", "THREE.WAD"}, forms::Restored::kNoSuchFile},
      {"list", {"item", "delta"}, forms::Restored::kNoSuchItem},
  };
  for (const auto& c : cases) {
    const std::optional<forms::State> before = keep[c.control].state();
    EXPECT_EQ(keep[c.control].restore(c.state), c.outcome) << c.control << " " << c.state.value;
    EXPECT_EQ(keep[c.control].state(), before) << c.control;
  }
  EXPECT_EQ(keep["log"].caption(), "");
}

}  // namespace
}  // namespace ravlo
