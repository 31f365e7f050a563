// The network-player dialog: a scroll bar chooses the number of players, 1 to 4, and a label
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

// Supplies the NETPLAY form as a definition built on the first call and shared by later ones. A
// move of the scroll bar raises the change event, and its handler rewrites the label from the
// bar's current value. The bar itself holds the chosen number; no second copy is kept here, and
// finishing only hides the form.
constexpr int kNetplayscroll = 3;
constexpr int kNetplaylabel = 4;

// The table gives the label the same wording for the bar's starting value of 1, so a change to
// this text or to that value has to be made in both places.
void netplayscroll_change(Form& self) {
  const int players = self[kNetplayscroll].value();
  self[kNetplaylabel].set_caption("Network Players: " + forms::number_text(players));
}

void netplayfinish_click(Form& self) { self.hide(); }

}  // namespace

const forms::FormDefinition& netplay_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name           kind                  caption               top left h  w   tab
          {1, "Picture1",      Kind::kPictureBox,    "",                   0,  0,  3, 29, 0},
          {2, "netplayfinish", Kind::kCommandButton, "&Finished",          7,  0,  3, 29, 1},
          {3, "netplayscroll", Kind::kHScrollBar,    "",                   5,  1,  1, 27, 2,
           {.value = 1, .min = 1, .max = 4, .small_change = 1, .large_change = 1, .mouse_glyph = 0x0F,
            .spoken = {.name = "Network Players"}}},
          {4, "netplaylabel",  Kind::kLabel,         "Network Players: 1", 0,  0,  1, 27, 3, {.parent = "Picture1"}},
          {5, "Label1",        Kind::kLabel,         "-",                  4,  1,  1, 1,  4},
          {6, "Label2",        Kind::kLabel,         "+",                  4,  27, 1, 3,  5},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kNetplayscroll, "netplayscroll"));
  static_assert(forms::row_named(kControls, kNetplaylabel, "netplaylabel"));
  // Handlers are attached by control name, which the assertions above do not cover, so renaming a
  // row means renaming its entry here too.
  static const forms::FormDefinition definition{
      {"NETPLAY", "Number of Players", 3, 15, 12, 31},
      {std::begin(kControls), std::end(kControls)},
      {
          {"netplayscroll", Event::kChange, netplayscroll_change},
          {"netplayfinish", Event::kClick, netplayfinish_click},
      }};
  return definition;
}

}  // namespace ravlo::program
