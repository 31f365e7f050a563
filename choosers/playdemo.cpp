// The demo playback dialog: the "*.LMP" files of the current directory, one of which is
// passed by its bare name with -PLAYDEMO. Only the file list and the button can be used.
#include "choosers/file_choice.h"
#include "common/forms.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Extras;
using forms::Form;
using forms::Kind;

constexpr int kPlaydemofile = 1;
constexpr int kPlaydemodir = 2;
constexpr int kPlaydemoDrive = 3;
constexpr int kLabel2 = 6;

// Without a chosen demo the option is switched off, so that the game gets no -PLAYDEMO.
void playdemofinish_click(Form& self) {
  const std::string name = self[kPlaydemofile].file_name();
  if (!name.empty() && !choosers::passable(self, name)) return;
  if (name.empty()) self.other("OPTION")["pPlaydemo"].set_value(0);
  self.hide();
  self.other("OPTION").show();
}

void playdemodir_change(Form& self) { self[kPlaydemofile].set_path(self[kPlaydemodir].path()); }

void playdemodrive_change(Form& self) {
  choosers::change_drive_guarded(self, kPlaydemoDrive, kPlaydemodir, kLabel2);
}

}  // namespace

const forms::FormDefinition& playdemo_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name           kind                  caption               top left h   w   tab
          {1, "playdemofile",   Kind::kFileList,      "",                   2,  2,  11, 17, 0},
          {2, "playdemodir",    Kind::kDirList,       "",                   2,  20, 11, 17, 1, Extras{.enabled = false}},
          {3, "playdemoDrive",  Kind::kDriveList,     "",                   1,  20, 1,  17, 2, Extras{.enabled = false}},
          {4, "Label1",         Kind::kLabel,         "[*.LMP          ]",  1,  2,  1,  17, 3, Extras{.fg = 4, .bg = 7}},
          {5, "playdemofinish", Kind::kCommandButton, "&Finished",          13, 2,  3,  35, 4},
          {6, "Label2",         Kind::kLabel,         "Label2",             0,  2,  1,  35, 5, Extras{.fg = 7, .bg = 7, .path_text = true}},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kPlaydemofile, "playdemofile"));
  static_assert(forms::row_named(kControls, kPlaydemodir, "playdemodir"));
  static_assert(forms::row_named(kControls, kPlaydemoDrive, "playdemoDrive"));
  static_assert(forms::row_named(kControls, kLabel2, "Label2"));
  static const forms::FormDefinition definition{
      {"PLAYDEMO", "Select Demo to Play", 7, 39, 18, 41, Extras{.mouse_glyph = 0x19}},
      {std::begin(kControls), std::end(kControls)},
      {
          {"playdemofinish", Event::kClick, playdemofinish_click},
          {"playdemodir", Event::kChange, playdemodir_change},
          {"playdemoDrive", Event::kChange, playdemodrive_change},
      }};
  return definition;
}

}  // namespace ravlo::program
