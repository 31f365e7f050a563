// A control: identity, properties and the events they raise; what each kind does, keeps
// and says lives in the unit of its kind (kind.h).
#include "platform/forms/control.h"

#include <charconv>
#include <stdexcept>

#include "platform/forms/form.h"
#include "platform/forms/kind.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;

// Builds a control from its layout row and gives it one behaviour table, picked by kind, through
// whose member pointers the kind's own code runs. Keys and mouse events first pass the focus
// check, then a refresh of stale list rows, and only then reach the kind's handler. State to be
// kept travels the same way: the table names what is kept, and a value is checked before it is put
// back. Geometry, captions and colours are handled here for the kinds alike.
const Control::Behaviour& Control::behaviour_of(Kind kind) {
  switch (kind) {
    case Kind::kForm:
      return kFormKind;
    case Kind::kCommandButton:
      return kCommandButtonKind;
    case Kind::kCheckBox:
      return kCheckBoxKind;
    case Kind::kOptionButton:
      return kOptionButtonKind;
    case Kind::kLabel:
      return kLabelKind;
    case Kind::kListBox:
      return kListBoxKind;
    case Kind::kTextBox:
      return kTextBoxKind;
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      return kScrollBarKind;
    case Kind::kPictureBox:
      return kPictureBoxKind;
    case Kind::kDriveList:
      return kDriveListKind;
    case Kind::kDirList:
      return kDirListKind;
    case Kind::kFileList:
      return kFileListKind;
  }
  // Reached only by a value that no case names, such as an integer cast to Kind.
  throw std::out_of_range("Unknown kind of control");
}

// The whole text must be one decimal int: "-5" gives -5, while "12x", " 7", "+7", an empty text
// and a number too large for int give nullopt.
std::optional<int> whole_number(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return number;
}

// The kind's begin step gets the caption and runs in the body, so it finds every member already
// initialised.
Control::Control(Form& form, const ControlRow& row, Control* parent)
    : form_(form),
      number_(row.number),
      name_(row.name),
      kind_(row.kind),
      behaviour_(&behaviour_of(row.kind)),
      parent_(parent),
      rect_{row.top, row.left, row.height, row.width},
      tab_index_(row.tab_index),
      align_(row.extras.align),
      mouse_glyph_(row.extras.mouse_glyph),
      path_text_(row.extras.path_text),
      spoken_(row.extras.spoken),
      value_(row.extras.value),
      min_(row.extras.min),
      max_(row.extras.max),
      small_change_(row.extras.small_change),
      large_change_(row.extras.large_change),
      fg_(row.extras.fg),
      bg_(row.extras.bg),
      enabled_(row.extras.enabled),
      pattern_(row.extras.pattern) {
  (this->*behaviour_->begin)(row.caption);
}

// Adds up the containers' origins, with one cell at the top and left of each for its border: row
// 3, column 4 in a form at row 2, column 5 gives row 6, column 10.
Rect Control::screen_rect() const {
  const Rect origin = parent_ ? parent_->screen_rect() : form_.rect();
  if (kind_ == Kind::kForm) return rect_;
  return {origin.top + 1 + rect_.top, origin.left + 1 + rect_.left, rect_.height, rect_.width};
}

bool Control::framed() const { return (this->*behaviour_->framed)(); }

Rect Control::drop_rect() const {
  const Rect field = screen_rect();
  const int count = static_cast<int>(drop_.items.size());
  // Starts on the row below the field and is two rows higher than its items: three items give a
  // height of 5.
  return {field.top + 1, field.left, count + 2, field.width};
}

void Control::set_caption(std::string caption) { caption_ = std::move(caption); }

std::string Control::shown_caption(int* access_offset) const {
  if (access_offset) *access_offset = -1;
  if (path_text_) return caption_;  // a file's name is shown as it is, "&" and all
  std::string shown;
  int offset = -1;
  int cells = 0;
  for (std::size_t i = 0; i < caption_.size(); ++i) {
    // A lone "&" at the very end has nothing to mark and stays as text. "&&" yields one "&" and no
    // access key, and only the first marker counts: "Save &As" shows "Save As" with offset 5.
    if (caption_[i] == '&' && i + 1 < caption_.size()) {
      ++i;
      if (caption_[i] != '&' && offset < 0) offset = cells;
    }
    shown += caption_[i];
    // UTF-8 continuation bytes are not counted, so the offset is in characters and access_key can
    // use it as an index into the decoded text.
    if ((static_cast<unsigned char>(caption_[i]) & 0xC0) != 0x80) ++cells;
  }
  if (access_offset) *access_offset = offset;
  return shown;
}

char32_t Control::access_key() const {
  int offset = -1;
  const std::u32string shown = decode_utf8(shown_caption(&offset));
  if (offset < 0 || offset >= static_cast<int>(shown.size())) return 0;
  return fold_case(shown[static_cast<std::size_t>(offset)]);
}

void Control::raise(Event event) { form_.raise(*this, event); }

void Control::set_value(int value) { (this->*behaviour_->set_value)(value); }

std::string Control::selected_text() const {
  if (kind_ == Kind::kTextBox) return encode_utf8(text_);
  refresh();
  if (rows_.index < 0 || rows_.index >= list_count()) return {};
  return rows_.items[static_cast<std::size_t>(rows_.index)];
}

void Control::set_text(std::string text) {
  text_ = decode_utf8(text);
  // Caret and anchor meet at the end, so no selection over the old text survives.
  caret_ = anchor_ = static_cast<int>(text_.size());
  scroll_ = 0;
  keep_caret_visible();
}

// Only the low four bits are kept, so 17 becomes 1.
void Control::set_foreground(int colour) { fg_ = colour & 15; }

void Control::set_background(int colour) { bg_ = colour & 15; }

bool Control::has_focus() const { return form_.focused() == this; }

// A disabled container blocks everything nested in it, even a control whose own flag is still set.
bool Control::can_focus() const {
  if (!behaviour_->takes_focus || !enabled_) return false;
  for (const Control* up = parent_; up; up = up->parent_) {
    if (!up->enabled_) return false;
  }
  return true;
}

void Control::activate() { (this->*behaviour_->activate)(); }

bool Control::handle_key(const InputEvent& event) {
  if (!can_focus()) return false;
  refresh();
  return (this->*behaviour_->key)(event);
}

void Control::handle_mouse(const InputEvent& event, bool captured) {
  if (!can_focus()) return;
  refresh();
  (this->*behaviour_->mouse)(event, captured);
}

// A kind without a state function keeps nothing, and one that has it may still return nullopt, as
// an unselected option button does.
std::optional<State> Control::state() const {
  if (!behaviour_->state) return std::nullopt;
  std::optional<std::string> value = (this->*behaviour_->state)();
  if (!value) return std::nullopt;
  return State{std::string(behaviour_->kept), std::move(*value)};
}

bool Control::accepts(const State& state) const {
  return behaviour_->restore && state.what == behaviour_->kept &&
         (!behaviour_->accepts || behaviour_->accepts(state.value));
}

Restored Control::restore(const State& state) {
  // The check must come first: restore_check and restore_option dereference the parsed number
  // without testing it.
  if (!accepts(state)) throw std::invalid_argument("Control " + name_ + " cannot take that state");
  return (this->*behaviour_->restore)(state.value);
}

RestoreStage Control::restore_stage() const { return behaviour_->stage; }

}  // namespace ravlo::forms
