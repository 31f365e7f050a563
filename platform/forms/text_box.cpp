// The one-line text box: typing and editing, the caret kept in view.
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

bool Control::text_key(const InputEvent& event) {
  std::u32string text = decode_utf8(text_);
  const int length = static_cast<int>(text.size());
  caret_ = std::clamp(caret_, 0, length);
  const auto at = static_cast<std::size_t>(caret_);
  switch (event.key) {
    case Key::kChar:
      if (event.alt || event.ctrl || event.ch < U' ' || event.ch == 0x7F) return false;
      text.insert(at, 1, event.ch);
      ++caret_;
      break;
    case Key::kBackspace:
      if (caret_ == 0) return true;
      text.erase(at - 1, 1);
      --caret_;
      break;
    case Key::kDelete:
      if (caret_ < length) text.erase(at, 1);
      break;
    case Key::kLeft:
      caret_ = std::max(0, caret_ - 1);
      break;
    case Key::kRight:
      caret_ = std::min(length, caret_ + 1);
      break;
    case Key::kHome:
      caret_ = 0;
      break;
    case Key::kEnd:
      caret_ = length;
      break;
    default:
      return false;
  }
  text_ = encode_utf8(text);
  keep_caret_visible();
  return true;
}

void Control::text_mouse(const InputEvent& event) {
  if (event.action != MouseAction::kPress) return;
  const Rect at = screen_rect();
  const int length = static_cast<int>(decode_utf8(text_).size());
  caret_ = std::clamp(scroll_ + event.x - at.left - (framed() ? 1 : 0), 0, length);
  keep_caret_visible();
}

}  // namespace ravlo::forms
