// The demo recording dialog: the user types the name of the demo to record; the disabled
// lists beside it show the demos that already exist in the current directory.
#include "choosers/file_choice.h"
#include "common/forms.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Extras;
using forms::Form;
using forms::Kind;

constexpr int kRecordfile = 1;
constexpr int kRecorddir = 2;
constexpr int kRecordtext = 3;
constexpr int kRecorddrive = 4;

// The untouched pattern or an empty text names no demo: the option is switched off, so that
// the game gets no -RECORD. The options dialog is not shown again. Only the text before the
// first "." reaches the command line, so only that part has to be passable.
void recordfinish_click(Form& self) {
  const std::string text = self[kRecordtext].selected_text();
  const bool names_a_demo = text != "*.LMP" && !text.empty();
  if (names_a_demo && !choosers::passable(self, text.substr(0, text.find('.')))) return;
  if (!names_a_demo) self.other("OPTION")["rRecord"].set_value(0);
  self.hide();
}

void recorddir_change(Form& self) { self[kRecordfile].set_path(self[kRecorddir].path()); }

// The drive list is disabled, so the user never changes it; no trap is needed.
void recorddrive_change(Form& self) { self[kRecorddir].set_path(self[kRecorddrive].drive()); }

}  // namespace

const forms::FormDefinition& record_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name         kind                  caption or text  top left h   w   tab
          {1, "recordfile",   Kind::kFileList,      "",              3,  2,  11, 16, 0, Extras{.enabled = false}},
          {2, "recorddir",    Kind::kDirList,       "",              4,  19, 10, 16, 1, Extras{.enabled = false}},
          {3, "recordtext",   Kind::kTextBox,       "*.LMP",         0,  2,  3,  33, 2, Extras{.spoken = {.name = "Demo name"}}},
          {4, "recorddrive",  Kind::kDriveList,     "",              3,  19, 1,  16, 3, Extras{.enabled = false}},
          {5, "recordfinish", Kind::kCommandButton, "&Finished",     14, 2,  3,  33, 4},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kRecordfile, "recordfile"));
  static_assert(forms::row_named(kControls, kRecorddir, "recorddir"));
  static_assert(forms::row_named(kControls, kRecordtext, "recordtext"));
  static_assert(forms::row_named(kControls, kRecorddrive, "recorddrive"));
  static const forms::FormDefinition definition{
      {"RECORD", "Record Demo", 3, 15, 19, 39, Extras{.mouse_glyph = 0x12}},
      {std::begin(kControls), std::end(kControls)},
      {
          {"recordfinish", Event::kClick, recordfinish_click},
          {"recorddir", Event::kChange, recorddir_change},
          {"recorddrive", Event::kChange, recorddrive_change},
      }};
  return definition;
}

}  // namespace ravlo::program
