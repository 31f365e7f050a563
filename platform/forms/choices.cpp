// Command buttons, check boxes and option buttons under keys and mouse.
#include <algorithm>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

bool Control::choice_key(const InputEvent& event) {
  const bool space = event.key == Key::kChar && event.ch == U' ' && !event.alt;
  if (space || (kind_ == Kind::kCommandButton && event.key == Key::kEnter)) {
    activate();
    return true;
  }
  if (kind_ != Kind::kOptionButton) return false;
  // Arrows move the selection around the option group.
  const bool back = event.key == Key::kUp || event.key == Key::kLeft;
  const bool ahead = event.key == Key::kDown || event.key == Key::kRight;
  if (!back && !ahead) return false;
  const std::vector<Control*> group = form_.option_group();
  const auto here = std::find(group.begin(), group.end(), this);
  if (here == group.end()) return false;
  const auto size = static_cast<long>(group.size());
  const long at = ((here - group.begin()) + (ahead ? 1 : -1) + size) % size;
  Control& next = *group[static_cast<std::size_t>(at)];
  form_.set_focus(next);
  next.set_value(1);
  return true;
}

void Control::choice_mouse(const InputEvent& event, bool captured) {
  if (kind_ != Kind::kCommandButton) {
    if (event.action == MouseAction::kPress) activate();
    return;
  }
  // A button clicks when the press that started on it is released on it.
  const bool inside = screen_rect().contains(event.x, event.y);
  if (event.action == MouseAction::kPress) {
    pressed_ = true;
  } else if (event.action == MouseAction::kMove && captured) {
    pressed_ = inside;
  } else if (event.action == MouseAction::kRelease && captured) {
    const bool click = pressed_ && inside;
    pressed_ = false;
    if (click) activate();
  }
}

}  // namespace ravlo::forms
