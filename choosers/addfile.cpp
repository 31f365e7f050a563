// The extra WAD dialog: a drive, directory and file list of "*.WAD" files, and thirteen
// slots, filled from the first one down, holding the files passed after -FILE.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "choosers/dropped_files.h"
#include "choosers/file_choice.h"
#include "common/forms.h"
#include "common/main_wads.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/quoting.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace ravlo::program {
namespace {

using forms::Align;
using forms::Event;
using forms::Extras;
using forms::Form;
using forms::Kind;

constexpr int kFile1 = 1;
constexpr int kDrive1 = 2;
constexpr int kDir1 = 3;
constexpr int kLabel2 = 6;
constexpr int kFirstSlot = 8;  // Label3
constexpr int kLastSlot = 20;  // Label15
constexpr std::string_view kEmptySlot = "None";

// A file of the current directory goes in by its bare name, any other with its directory; so
// does one whose bare name would be read as a drive path or a switch ("c:evil.wad"). Returns
// why it did not go into the first empty slot, or nothing when it did.
std::string_view add_wad(Form& self, const std::string& path, const std::string& name) {
  if (is_main_wad(name)) return choosers::kMainWad;
  const bool bare =
      path == self.registry().files().current_directory() && !dos::needs_its_directory(name);
  const std::string entry = bare ? name : dos::join_dos_path(path, name);
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (self[slot].caption() != kEmptySlot) continue;
    if (!dos::command_word(entry)) return choosers::kUnnameable;
    self[slot].set_caption(entry);
    return {};
  }
  return choosers::kNoEmptySlot;
}

// An add that changes no slot (nothing selected, the game's own WAD, every slot taken) rings
// the bell; a name that cannot be passed says so.
void add_click(Form& self) {
  const std::string name = self[kFile1].file_name();
  if (name.empty()) {
    self.registry().beep();
    return;
  }
  const std::string_view left_out = add_wad(self, self[kDir1].path(), name);
  if (left_out == choosers::kUnnameable) {
    self.registry().message_box(choosers::kUnpassableName, forms::Buttons::kOk, "ERROR");
  } else if (!left_out.empty()) {
    self.registry().beep();
  }
}

// Files dropped on the terminal (pasted as their paths) go in as the add button puts them,
// each an existing .WAD file the file lists could show; one message then names every path
// of the paste that did not go in, and why.
void addfile_paste(Form& self) {
  std::vector<std::pair<std::string, std::string_view>> left_out;
  for (const choosers::DroppedWad& wad :
       choosers::dropped_wads(app::files_of(self.registry()), self.pasted())) {
    const std::string_view why =
        wad.left_out.empty() ? add_wad(self, wad.directory, wad.name) : wad.left_out;
    if (!why.empty()) left_out.emplace_back(wad.dropped, why);
  }
  if (left_out.empty()) return;
  self.registry().message_box(choosers::left_out_message(left_out), forms::Buttons::kOk, "ERROR");
}

void remove_click(Form& self) {
  for (int slot = kLastSlot; slot >= kFirstSlot; --slot) {
    if (self[slot].caption() == kEmptySlot) continue;
    self[slot].set_caption(std::string(kEmptySlot));
    return;
  }
}

void addfilefinish_click(Form& self) { self.hide(); }

void dir1_change(Form& self) {
  const std::string path = self[kDir1].path();
  self[kLabel2].set_caption(path);
  self[kFile1].set_path(path);
}

void drive1_change(Form& self) { choosers::change_drive_guarded(self, kDrive1, kDir1, kLabel2); }

constexpr Extras kSlot{.parent = "Picture1", .align = Align::kLeft, .path_text = true};
// The slots as a screen reader says them: "Slot 2, BRAVO.WAD", an empty one left out.
constexpr Extras kSlots{.spoken = {.name = "WAD slots", .item = "Slot", .none = "None"}};

}  // namespace

const forms::FormDefinition& addfile_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name          kind                  caption               top left h   w   tab
          {1,  "File1",         Kind::kFileList,      "",                   2,  1,  11, 18, 0},
          {2,  "Drive1",        Kind::kDriveList,     "",                   1,  20, 1,  19, 1},
          {3,  "Dir1",          Kind::kDirList,       "",                   2,  20, 8,  19, 2},
          {4,  "addfilefinish", Kind::kCommandButton, "&Finished",          13, 1,  3,  38, 3},
          {5,  "Label1",        Kind::kLabel,         "[*.WAD           ]", 1,  1,  1,  18, 4, Extras{.fg = 4, .bg = 7}},
          {6,  "Label2",        Kind::kLabel,         "Label2",             0,  11, 1,  19, 5, Extras{.fg = 7, .bg = 7, .path_text = true}},
          {7,  "Picture1",      Kind::kPictureBox,    "",                   1,  41, 15, 23, 6, kSlots},
          {8,  "Label3",        Kind::kLabel,         "Label3",             0,  0,  1,  21, 7,  kSlot},
          {9,  "Label4",        Kind::kLabel,         "Label4",             1,  0,  1,  21, 8,  kSlot},
          {10, "Label5",        Kind::kLabel,         "Label5",             2,  0,  1,  21, 9,  kSlot},
          {11, "Label6",        Kind::kLabel,         "Label6",             3,  0,  1,  21, 10, kSlot},
          {12, "Label7",        Kind::kLabel,         "Label7",             4,  0,  1,  21, 11, kSlot},
          {13, "Label8",        Kind::kLabel,         "Label8",             5,  0,  1,  21, 12, kSlot},
          {14, "Label9",        Kind::kLabel,         "Label9",             6,  0,  1,  21, 13, kSlot},
          {15, "Label10",       Kind::kLabel,         "Label10",            7,  0,  1,  21, 14, kSlot},
          {16, "Label11",       Kind::kLabel,         "Label11",            8,  0,  1,  21, 15, kSlot},
          {17, "Label12",       Kind::kLabel,         "Label12",            9,  0,  1,  21, 16, kSlot},
          {18, "Label13",       Kind::kLabel,         "Label13",            10, 0,  1,  21, 17, kSlot},
          {19, "Label14",       Kind::kLabel,         "Label14",            11, 0,  1,  21, 18, kSlot},
          {20, "Label15",       Kind::kLabel,         "Label15",            12, 0,  1,  21, 19, kSlot},
          {21, "remove",        Kind::kCommandButton, "<-&R",               10, 20, 3,  9,  20, Extras{.spoken = {.name = "Remove"}}},
          {22, "add",           Kind::kCommandButton, "&C->",               10, 30, 3,  9,  21, Extras{.spoken = {.name = "Add"}}},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kFile1, "File1"));
  static_assert(forms::row_named(kControls, kDrive1, "Drive1"));
  static_assert(forms::row_named(kControls, kDir1, "Dir1"));
  static_assert(forms::row_named(kControls, kLabel2, "Label2"));
  static_assert(forms::rows_named(kControls, kFirstSlot, kLastSlot, "Label", 3));
  static const forms::FormDefinition definition{
      {"ADDFILE", "External WAD", 0, 0, 18, 67},
      {std::begin(kControls), std::end(kControls)},
      {
          {"add", Event::kClick, add_click},
          {"remove", Event::kClick, remove_click},
          {"addfilefinish", Event::kClick, addfilefinish_click},
          {"", Event::kPaste, addfile_paste},
          {"Dir1", Event::kChange, dir1_change},
          {"Drive1", Event::kChange, drive1_change},
      }};
  return definition;
}

}  // namespace ravlo::program
