// The DOOM II mission dialog: its list's selection is the starting mission. The list is
// filled when DOOM II is chosen.
#include "common/forms.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;

void dmap2finish_click(Form& self) { self.hide(); }

}  // namespace

const forms::FormDefinition& map2_form() {
  static const forms::FormDefinition definition{
      {"MAP2", "Doom II Missions", 1, 2, 22, 43},
      {
          // clang-format off
          // no. name         kind                  caption              top left h   w   tab
          {1, "map2list",    Kind::kListBox,       "",                  2,  1,  15, 39, 0, {.spoken = {.name = "Missions"}}},
          {2, "dmap2finish", Kind::kCommandButton, "&Finished",         17, 1,  3,  39, 1},
          {3, "dmap2lbl",    Kind::kLabel,         "Select a mission:", 1,  1,  1,  17, 2, {.fg = 1, .bg = 7}},
          // clang-format on
      },
      {
          {"dmap2finish", Event::kClick, dmap2finish_click},
      }};
  return definition;
}

}  // namespace ravlo::program
