// The turbo dialog: a scroll bar chooses the turbo scale, 1 to 255 per cent, and a label
// shows the number while it moves.
#include <string>

#include "common/forms.h"
#include "platform/forms/form.h"
#include "platform/forms/text.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;

constexpr int kTurboscroll = 4;
constexpr int kTurbolabel = 5;

void turboscroll_change(Form& self) {
  const int scale = self[kTurboscroll].value();
  self[kTurbolabel].set_caption("Turbo Scale: " + forms::number_text(scale) + "%");
}

void doneturbo_click(Form& self) {
  self.hide();
  self.other("OPTION").show();
}

}  // namespace

const forms::FormDefinition& turbo_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name         kind                 caption            top left h  w   tab
          {1, "Picture1",    Kind::kPictureBox,    "",                1,  2,  3, 43, 3},
          {2, "Label1",      Kind::kLabel,         "1%",              4,  3,  1, 3,  4},
          {3, "doneturbo",   Kind::kCommandButton, "&Finished",       7,  9,  3, 29, 0},
          {4, "turboscroll", Kind::kHScrollBar,    "",                5,  3,  1, 41, 1,
           {.value = 1, .min = 1, .max = 255, .small_change = 1, .large_change = 1, .mouse_glyph = 0x0F,
            .spoken = {.name = "Turbo Scale", .value = "# per cent"}}},
          // Drawn inside the picture box's frame, but a control of the form itself.
          {5, "turbolabel",  Kind::kLabel,         "Turbo Scale: 1%", 2,  3,  1, 41, 2, {.align = forms::Align::kCentre}},
          {6, "Label2",      Kind::kLabel,         "255%",            4,  40, 1, 5,  5},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kTurboscroll, "turboscroll"));
  static_assert(forms::row_named(kControls, kTurbolabel, "turbolabel"));
  static const forms::FormDefinition definition{
      {"TURBO", "Turbo", 5, 21, 12, 49, {.mouse_glyph = 0x1D}},
      {std::begin(kControls), std::end(kControls)},
      {
          {"turboscroll", Event::kChange, turboscroll_change},
          {"doneturbo", Event::kClick, doneturbo_click},
      }};
  return definition;
}

}  // namespace ravlo::program
