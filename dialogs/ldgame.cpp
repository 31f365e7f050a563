// The saved-game dialog: a vertical scroll bar chooses the slot (values 0 to 5 for slots #1
// to #6), and the slot label beside the thumb is highlighted.
#include "common/forms.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;

constexpr int kFirstSlotLabel = 2;  // ldgame0; the label of value v is number v + 2
constexpr int kSlotCount = 6;
constexpr int kLdgamescroll = 9;

void ldgamescroll_change(Form& self) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    self[kFirstSlotLabel + slot].set_foreground(0);
    self[kFirstSlotLabel + slot].set_background(7);
  }
  const int value = self[kLdgamescroll].value();
  if (value >= 0 && value < kSlotCount) {
    self[kFirstSlotLabel + value].set_foreground(15);
    self[kFirstSlotLabel + value].set_background(1);
  }
}

void finishldgame_click(Form& self) { self.hide(); }

}  // namespace

const forms::FormDefinition& ldgame_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name          kind                  caption              top left h  w   tab
          {1, "Label1",       Kind::kLabel,         "&Game Number:",     1,  2,  1, 13, 0},
          {2, "ldgame0",      Kind::kLabel,         "Save game slot #1", 4,  4,  1, 17, 3, {.fg = 15, .bg = 1}},
          {3, "ldgame1",      Kind::kLabel,         "Save game slot #2", 5,  4,  1, 17, 4},
          {4, "ldgame2",      Kind::kLabel,         "Save game slot #3", 6,  4,  1, 17, 5},
          {5, "ldgame3",      Kind::kLabel,         "Save game slot #4", 7,  4,  1, 17, 6},
          {6, "ldgame4",      Kind::kLabel,         "Save game slot #5", 8,  4,  1, 17, 7},
          {7, "ldgame5",      Kind::kLabel,         "Save game slot #6", 9,  4,  1, 17, 8},
          {8, "finishldgame", Kind::kCommandButton, "&Finished",         12, 2,  3, 19, 1},
          {9, "ldgamescroll", Kind::kVScrollBar,    "",                  3,  2,  8, 1,  2,
           {.value = 0, .min = 0, .max = 5, .small_change = 1, .large_change = 1, .mouse_glyph = 0x0F,
            .spoken = {.name = "Game Number", .value = "slot #", .value_offset = 1}}},
  };
  // clang-format on
  static_assert(
      forms::rows_named(kControls, kFirstSlotLabel, kFirstSlotLabel + kSlotCount - 1, "ldgame", 0));
  static_assert(forms::row_named(kControls, kLdgamescroll, "ldgamescroll"));
  static const forms::FormDefinition definition{
      {"LDGAME", "Select Game", 3, 26, 17, 25},
      {std::begin(kControls), std::end(kControls)},
      {
          {"ldgamescroll", Event::kChange, ldgamescroll_change},
          {"finishldgame", Event::kClick, finishldgame_click},
      }};
  return definition;
}

}  // namespace ravlo::program
