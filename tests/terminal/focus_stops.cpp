// Prints every form's screen rectangle and its focus stops in tab order, as the program's
// own layout tables give them, for the end-to-end test that follows the terminal's cursor
// through the real program (view_e2e.py):
//
//   FORM name top left height width
//   STOP name top left height width caret x y
//
// one STOP line per stop, from the first: caret is 1 for a text box, where the cursor shows;
// x y is the cell the cursor stands on where the layout alone gives it (a check box's or
// option button's caption's first letter), else -1 -1.
#include <cstdio>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "tests/support/program_session.h"
#include "tests/support/ui.h"

int main() {
  ravlo::testing::Ui ui;
  ravlo::testing::start_for(ui, ravlo::testing::Game::kDoom);
  const char* const names[] = {"GETVER", "RAVLO",   "OPTION",   "TURBO",  "NETPLAY",
                               "LDGAME", "CONFIG",  "PLAYDEMO", "RECORD", "SKILL",
                               "MAP",    "ADDFILE", "MAP2"};
  for (const char* name : names) {
    const ravlo::forms::Form& form = ui.form(name);
    const ravlo::forms::Rect r = form.rect();
    std::printf("FORM %s %d %d %d %d\n", name, r.top, r.left, r.height, r.width);
    const ravlo::forms::Control* first = form.next_in_tab_order(nullptr, false);
    for (const ravlo::forms::Control* c = first; c != nullptr;) {
      const ravlo::forms::Rect box = c->screen_rect();
      const bool choice = c->kind() == ravlo::forms::Kind::kCheckBox ||
                          c->kind() == ravlo::forms::Kind::kOptionButton;
      std::printf("STOP %s %d %d %d %d %d %d %d\n", std::string(c->name()).c_str(), box.top,
                  box.left, box.height, box.width,
                  c->kind() == ravlo::forms::Kind::kTextBox ? 1 : 0, choice ? box.left + 4 : -1,
                  choice ? box.top : -1);
      c = form.next_in_tab_order(c, false);
      if (c == first) break;
    }
  }
  return 0;
}
