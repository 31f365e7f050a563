// A control: identity, properties and the events they raise; each kind's behaviour under
// keys and mouse lives in the unit of its kind.
#include "platform/forms/control.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

namespace {

bool is_scroll_bar(Kind kind) { return kind == Kind::kHScrollBar || kind == Kind::kVScrollBar; }

}  // namespace

Control::Control(Form& form, const ControlRow& row, Control* parent)
    : form_(form),
      number_(row.number),
      name_(row.name),
      kind_(row.kind),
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
  if (kind_ == Kind::kTextBox) {
    text_ = decode_utf8(row.caption);
    caret_ = anchor_ = static_cast<int>(text_.size());
    keep_caret_visible();
  } else {
    caption_ = row.caption;
  }
  if (is_scroll_bar(kind_)) value_ = std::clamp(value_, min_, std::max(min_, max_));
  if (kind_ == Kind::kDirList || kind_ == Kind::kFileList || kind_ == Kind::kDriveList) {
    const Files& files = form_.registry().files();
    drive_letter_ = files.current_drive();
    path_ = files.current_directory();
    stale_ = kind_ != Kind::kDriveList;
  }
}

Rect Control::screen_rect() const {
  const Rect origin = parent_ ? parent_->screen_rect() : form_.rect();
  if (kind_ == Kind::kForm) return rect_;
  return {origin.top + 1 + rect_.top, origin.left + 1 + rect_.left, rect_.height, rect_.width};
}

bool Control::framed() const {
  switch (kind_) {
    case Kind::kListBox:
    case Kind::kPictureBox:
    case Kind::kDirList:
    case Kind::kFileList:
      return true;
    case Kind::kTextBox:
      return rect_.height >= 3;
    default:
      return false;
  }
}

Rect Control::drop_rect() const {
  const Rect field = screen_rect();
  const int count = static_cast<int>(drop_.items.size());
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
    if (caption_[i] == '&' && i + 1 < caption_.size()) {
      ++i;
      if (caption_[i] != '&' && offset < 0) offset = cells;
    }
    shown += caption_[i];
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

void Control::set_value(int value) {
  switch (kind_) {
    case Kind::kCheckBox:
      if (value == value_) return;
      value_ = value;
      raise(Event::kClick);
      return;
    case Kind::kOptionButton:
      if (value == 0) {
        value_ = 0;
        return;
      }
      if (value_ != 0) return;  // choosing the selected button again changes nothing
      for (int n = 1; n < form_.control_count(); ++n) {
        Control& other = form_[n];
        if (other.kind_ == Kind::kOptionButton) other.value_ = 0;
      }
      value_ = 1;
      raise(Event::kClick);
      return;
    case Kind::kHScrollBar:
    case Kind::kVScrollBar: {
      const int clamped = std::clamp(value, min_, std::max(min_, max_));
      if (clamped == value_) return;
      value_ = clamped;
      raise(Event::kChange);
      return;
    }
    default:
      value_ = value;
  }
}

std::string Control::selected_text() const {
  if (kind_ == Kind::kTextBox) return encode_utf8(text_);
  refresh();
  if (rows_.index < 0 || rows_.index >= list_count()) return {};
  return rows_.items[static_cast<std::size_t>(rows_.index)];
}

void Control::set_text(std::string text) {
  text_ = decode_utf8(text);
  caret_ = anchor_ = static_cast<int>(text_.size());
  scroll_ = 0;
  keep_caret_visible();
}

void Control::set_foreground(int colour) { fg_ = colour & 15; }

void Control::set_background(int colour) { bg_ = colour & 15; }

bool Control::has_focus() const { return form_.focused() == this; }

bool Control::can_focus() const {
  if (kind_ == Kind::kLabel || kind_ == Kind::kForm || !enabled_) return false;
  for (const Control* up = parent_; up; up = up->parent_) {
    if (!up->enabled_) return false;
  }
  return true;
}

void Control::activate() {
  switch (kind_) {
    case Kind::kCommandButton:
      raise(Event::kClick);
      break;
    case Kind::kCheckBox:
      set_value(value_ == 1 ? 0 : 1);
      break;
    case Kind::kOptionButton:
      set_value(1);
      break;
    case Kind::kDriveList:
      open_drop_down();
      break;
    default:
      break;
  }
}

bool Control::handle_key(const InputEvent& event) {
  if (!can_focus()) return false;
  refresh();
  switch (kind_) {
    case Kind::kCommandButton:
    case Kind::kCheckBox:
    case Kind::kOptionButton:
      return choice_key(event);
    case Kind::kListBox:
    case Kind::kFileList:
    case Kind::kDirList:
      return list_box_key(event);
    case Kind::kTextBox:
      return text_key(event);
    case Kind::kDriveList:
      return drive_key(event);
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      return scroll_key(event);
    default:
      return false;
  }
}

void Control::handle_mouse(const InputEvent& event, bool captured) {
  if (!can_focus()) return;
  refresh();
  switch (kind_) {
    case Kind::kCommandButton:
    case Kind::kCheckBox:
    case Kind::kOptionButton:
      return choice_mouse(event, captured);
    case Kind::kListBox:
    case Kind::kFileList:
    case Kind::kDirList:
      return list_mouse(event);
    case Kind::kTextBox:
      return text_mouse(event, captured);
    case Kind::kDriveList:
      return drive_mouse(event);
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      return scroll_mouse(event, captured);
    default:
      return;
  }
}

}  // namespace ravlo::forms
