// Forms declared as data: a layout table per form and a table of its event handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ravlo::forms {

class Form;

enum class Kind : std::uint8_t {
  kForm,
  kCommandButton,
  kCheckBox,
  kOptionButton,  // the option buttons of one form are one group
  kLabel,
  kListBox,
  kTextBox,
  kHScrollBar,
  kVScrollBar,
  kPictureBox,  // a framed container for other controls
  kDriveList,
  kDirList,
  kFileList,
};

enum class Align : std::uint8_t { kLeft, kCentre };

// What a screen reader is told of a control beyond what its kind and caption say: data of
// the form's own, for controls whose caption does not name them.
struct Spoken {
  std::string_view name = {};   // the control's name where no caption of its own gives one
  std::string_view value = {};  // a scroll bar's value in words, "#" for the number: "# per cent"
  int value_offset = 0;         // added to a scroll bar's value before it is said
  std::string_view item = {};   // a picture box: its labels are items "<item> 1", "<item> 2", ...
  std::string_view none = {};   // a picture box: the caption of an item label that holds nothing
  bool text = false;            // a form: its labels are its text, said when it opens
  bool alert = false;           // a form: a message box, said as its title, its text and a button
};

// Everything of a control beyond the common columns of a layout row. Defaults are the
// design-time defaults: black on white, enabled, a tab stop, pattern "*.*".
struct Extras {
  int fg = 0;
  int bg = 7;
  std::string_view parent = {};  // the picture box that holds it; empty for the form
  Align align = Align::kLeft;
  int value = 0;  // check box, option button (1 = selected), scroll bar position
  int min = 0;
  int max = 0;
  int small_change = 1;
  int large_change = 1;
  std::string_view pattern = "*.*";  // file list
  bool enabled = true;
  std::uint8_t mouse_glyph = 0;  // code page 437 code shown as the mouse cursor; 0: default
  // A label whose caption is a file name or a path from the file system: shown as it is ("&"
  // marks no access key), and where it does not fit, its end (the file's name) after "...".
  bool path_text = false;
  Spoken spoken = {};
};

// One row of a layout table. Positions are cells inside the parent's client area.
struct ControlRow {
  int number;
  std::string_view name = {};
  Kind kind;
  std::string_view caption;  // caption, or a text box's design-time text
  int top;
  int left;
  int height;
  int width;
  int tab_index;
  Extras extras = {};
};

// A form's own row: its position is in screen cells.
struct FormRow {
  std::string_view name = {};
  std::string_view caption;
  int top;
  int left;
  int height;
  int width;
  Extras extras = {};
};

// kPaste: the form's own event, for text pasted where no text box has the focus
// (Form::pasted holds it meanwhile).
enum class Event : std::uint8_t { kLoad, kClick, kChange, kPaste };

using Handler = void (*)(Form& self);

// One row of a form's handler table; an empty control name means the form itself.
struct HandlerRow {
  std::string_view control;
  Event event;
  Handler handler;
};

struct FormDefinition {
  FormRow form;
  std::vector<ControlRow> controls;  // in control-number order, starting at 1
  std::vector<HandlerRow> handlers;
};

// Whether the row numbered `number` in a layout table is named `name`. A form unit that
// names a control by its number checks the number with this at compile time, so that a row
// put in or taken out cannot point it at another control unnoticed.
template <std::size_t N>
constexpr bool row_named(const ControlRow (&rows)[N], int number, std::string_view name) {
  for (const ControlRow& row : rows) {
    if (row.number == number) return row.name == name;
  }
  return false;
}

// Whether the rows numbered `first` to `last` are named `stem` and a count from `count` up:
// "Label3", "Label4", ... for a run of controls that a unit walks by number.
template <std::size_t N>
constexpr bool rows_named(const ControlRow (&rows)[N], int first, int last, std::string_view stem,
                          int count) {
  for (int number = first; number <= last; ++number, ++count) {
    char digits[12] = {};  // the count's decimal digits, the last first
    std::size_t length = 0;
    for (int rest = count; length == 0 || rest > 0; rest /= 10)
      digits[length++] = static_cast<char>('0' + rest % 10);
    bool found = false;
    for (const ControlRow& row : rows) {
      if (row.number != number) continue;
      found = row.name.size() == stem.size() + length && row.name.starts_with(stem);
      for (std::size_t i = 0; found && i < length; ++i)
        found = row.name[stem.size() + i] == digits[length - 1 - i];
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace ravlo::forms
