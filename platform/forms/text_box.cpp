// The one-line text box: typing and editing with a selection, the caret kept in view.
#include <algorithm>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

void Control::keep_caret_visible() {
  const int width = std::max(1, rect_.width - (framed() ? 2 : 0));
  if (caret_ < scroll_) scroll_ = caret_;
  if (caret_ >= scroll_ + width) scroll_ = caret_ - width + 1;
}

void Control::select_all() {
  anchor_ = 0;
  caret_ = static_cast<int>(decode_utf8(text_).size());
  keep_caret_visible();
}

bool Control::text_key(const InputEvent& event) {
  std::u32string text = decode_utf8(text_);
  const int length = static_cast<int>(text.size());
  caret_ = std::clamp(caret_, 0, length);
  anchor_ = std::clamp(anchor_, 0, length);
  const int start = selection_start();
  const int end = selection_end();
  const bool selected = start != end;
  // Typing, Backspace and Delete take the selection away first.
  const auto cut = [&] {
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    caret_ = start;
  };
  switch (event.key) {
    case Key::kChar:
      if (event.alt || event.ctrl || event.ch < U' ' || event.ch == 0x7F) return false;
      if (selected) cut();
      text.insert(static_cast<std::size_t>(caret_), 1, event.ch);
      ++caret_;
      break;
    case Key::kBackspace:
      if (selected) {
        cut();
      } else if (caret_ > 0) {
        text.erase(static_cast<std::size_t>(--caret_), 1);
      }
      break;
    case Key::kDelete:
      if (selected) {
        cut();
      } else if (caret_ < length) {
        text.erase(static_cast<std::size_t>(caret_), 1);
      }
      break;
    case Key::kLeft:
    case Key::kRight:
    case Key::kHome:
    case Key::kEnd: {
      // Shift moves the caret and keeps the anchor; without it an arrow first collapses the
      // selection onto its own side.
      const bool back = event.key == Key::kLeft;
      if (event.key == Key::kHome) {
        caret_ = 0;
      } else if (event.key == Key::kEnd) {
        caret_ = length;
      } else if (selected && !event.shift) {
        caret_ = back ? start : end;
      } else {
        caret_ = std::clamp(caret_ + (back ? -1 : 1), 0, length);
      }
      if (!event.shift) anchor_ = caret_;
      keep_caret_visible();
      return true;
    }
    default:
      return false;
  }
  anchor_ = caret_;
  text_ = encode_utf8(text);
  keep_caret_visible();
  return true;
}

// A press places the caret (Shift+press extends the selection to it), a drag selects, a
// double click selects the whole text.
void Control::text_mouse(const InputEvent& event, bool captured) {
  const bool press = event.action == MouseAction::kPress;
  if (!press && !(event.action == MouseAction::kMove && captured)) return;
  if (press && event.double_click) {
    select_all();
    return;
  }
  const Rect at = screen_rect();
  const int length = static_cast<int>(decode_utf8(text_).size());
  caret_ = std::clamp(scroll_ + event.x - at.left - (framed() ? 1 : 0), 0, length);
  if (press && !event.shift) anchor_ = caret_;
  keep_caret_visible();
}

}  // namespace ravlo::forms
