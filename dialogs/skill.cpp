// The skill dialog: its list's selection is the skill level. The list is filled at start-up
// by the main form.
#include "common/forms.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;

void skillfinish_click(Form& self) { self.hide(); }

}  // namespace

const forms::FormDefinition& skill_form() {
  static const forms::FormDefinition definition{
      {"SKILL", "Skill", 4, 20, 14, 32},
      {
          // clang-format off
          // no. name         kind                  caption          top left h  w   tab
          {1, "lstLevel",    Kind::kListBox,       "",              2,  2,  7, 26, 0, {.spoken = {.name = "Skill Level"}}},
          {2, "skillfinish", Kind::kCommandButton, "&Finished",     9,  2,  3, 26, 1},
          {3, "Label1",      Kind::kLabel,         "S&kill Level:", 1,  2,  1, 17, 2},
          // clang-format on
      },
      {
          {"skillfinish", Event::kClick, skillfinish_click},
      }};
  return definition;
}

}  // namespace ravlo::program
