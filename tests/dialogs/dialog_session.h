// A program session for the option dialogs' tests: the real forms, started in a game
// directory and taken past the About window, driven by keys and mouse.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "launcher/program.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "tests/support/program_session.h"
#include "tests/support/ui.h"

namespace ravlo::dialogs_test {

using testing::Game;
using testing::run_game;
using testing::start_for;

// True when the command line the run button would build now holds `part`.
inline bool command_line_has(testing::Ui& ui, std::string_view part) {
  return program::game_command_line(ui.registry()).find(part) != std::string::npos;
}

// Opens the options dialog and ticks the box with `access_key`, which shows `dialog`.
inline forms::Form& open_from_options(testing::Ui& ui, char access_key, const char* dialog) {
  ui.alt('o');
  ui.alt(access_key);
  forms::Form& form = ui.form(dialog);
  EXPECT_TRUE(form.visible()) << ui.screen_text();
  return form;
}

// Presses Tab until `control` has the focus, as a user tabbing to it would.
inline void tab_to(testing::Ui& ui, const forms::Control& control) {
  for (int presses = 0; presses < 32 && !control.has_focus(); ++presses) {
    ui.key(screen::Key::kTab);
  }
  ASSERT_TRUE(control.has_focus()) << control.name() << " never took the focus";
}

// The screen cells of a scroll bar: its two arrows and the cell of its thumb now.
struct ScrollCells {
  int first_arrow_x, first_arrow_y;
  int last_arrow_x, last_arrow_y;
  int thumb_x, thumb_y;
};

inline ScrollCells scroll_cells(const forms::Control& bar) {
  const forms::Rect r = bar.screen_rect();
  const bool horizontal = bar.kind() == forms::Kind::kHScrollBar;
  const int length = horizontal ? r.width : r.height;
  const int offset = forms::thumb_offset(bar.value(), bar.minimum(), bar.maximum(), length - 2);
  if (horizontal) {
    return {r.left, r.top, r.left + r.width - 1, r.top, r.left + 1 + offset, r.top};
  }
  return {r.left, r.top, r.left, r.top + r.height - 1, r.left, r.top + 1 + offset};
}

// The first cell of a control on the screen.
inline screen::Cell first_cell(const testing::Ui& ui, const forms::Control& control) {
  const forms::Rect r = control.screen_rect();
  return ui.cell(r.left, r.top);
}

}  // namespace ravlo::dialogs_test
