// The alternate configuration file dialog: a drive, directory and file list from which the
// user picks the "*.CFG" file passed with -CONFIG.
#include "choosers/file_choice.h"
#include "common/forms.h"
#include "platform/dos/filesystem.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Extras;
using forms::Form;
using forms::Kind;

constexpr int kConfigfile = 1;
constexpr int kConfigdirec = 2;
constexpr int kConfigdrive = 3;
constexpr int kLabel2 = 6;

// Without a chosen file the option is switched off, so that the game gets no -CONFIG.
void configfinish_click(Form& self) {
  const std::string name = self[kConfigfile].file_name();
  if (!name.empty() &&
      !choosers::passable(self, dos::join_dos_path(self[kConfigdirec].path(), name))) {
    return;
  }
  if (name.empty()) self.other("OPTION")["configop"].set_value(0);
  self.hide();
  self.other("OPTION").show();
}

void configdirec_change(Form& self) {
  const std::string path = self[kConfigdirec].path();
  self[kLabel2].set_caption(path);
  self[kConfigfile].set_path(path);
}

void configdrive_change(Form& self) {
  choosers::change_drive_guarded(self, kConfigdrive, kConfigdirec, kLabel2);
}

}  // namespace

const forms::FormDefinition& config_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name         kind                  caption              top left h   w   tab
          {1, "Configfile",   Kind::kFileList,      "",                  2,  2,  10, 16, 0},
          {2, "configdirec",  Kind::kDirList,       "",                  3,  20, 9,  16, 1},
          {3, "configdrive",  Kind::kDriveList,     "",                  1,  20, 1,  16, 2},
          {4, "configfinish", Kind::kCommandButton, "&Finished",         12, 2,  3,  34, 3},
          {5, "Label1",       Kind::kLabel,         "[*.CFG         ]",  1,  2,  1,  16, 4, Extras{.fg = 4, .bg = 7}},
          {6, "Label2",       Kind::kLabel,         "Label2",            0,  2,  1,  34, 5, Extras{.fg = 7, .bg = 7, .path_text = true}},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kConfigfile, "Configfile"));
  static_assert(forms::row_named(kControls, kConfigdirec, "configdirec"));
  static_assert(forms::row_named(kControls, kConfigdrive, "configdrive"));
  static_assert(forms::row_named(kControls, kLabel2, "Label2"));
  static const forms::FormDefinition definition{
      {"CONFIG", "Alternate Configuration", 8, 40, 17, 40},
      {std::begin(kControls), std::end(kControls)},
      {
          {"configfinish", Event::kClick, configfinish_click},
          {"configdirec", Event::kChange, configdirec_change},
          {"configdrive", Event::kChange, configdrive_change},
      }};
  return definition;
}

}  // namespace ravlo::program
