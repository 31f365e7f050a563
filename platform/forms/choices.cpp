// Command buttons, check boxes and option buttons: keys and mouse, their values, what they
// keep and how they are said.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/kind.h"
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

void Control::click() { raise(Event::kClick); }

void Control::toggle() { set_value(value_ == 1 ? 0 : 1); }

void Control::choose() { set_value(1); }

void Control::set_check(int value) {
  if (value == value_) return;
  value_ = value;
  raise(Event::kClick);
}

// The option buttons of a form are one group: choosing one clears the others.
void Control::set_option(int value) {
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
}

std::optional<std::string> Control::check_state() const { return std::to_string(value_); }

// The selected one says it all.
std::optional<std::string> Control::option_state() const {
  if (value_ != 1) return std::nullopt;
  return "1";
}

Restored Control::restore_check(std::string_view value) {
  set_value(*whole_number(value));
  return Restored::kDone;
}

Restored Control::restore_option(std::string_view value) {
  if (*whole_number(value) == 1) set_value(1);
  return Restored::kDone;
}

namespace {

bool check_value(std::string_view value) {
  const std::optional<int> number = whole_number(value);
  return number && (*number == 0 || *number == 1);
}

bool option_value(std::string_view value) { return whole_number(value).has_value(); }

void describe_button(const Control& button, Description& d) {
  d.name = button.spoken().name.empty() ? caption_of(button) : std::string(button.spoken().name);
  d.role = "button";
  d.position = stop_position(button);
}

void describe_check_box(const Control& box, Description& d) {
  d.name = caption_of(box);
  d.role = "check box";
  d.state = box.value() == 1 ? "checked" : "not checked";
  d.position = stop_position(box);
}

void describe_option_button(const Control& option, Description& d) {
  d.name = caption_of(option);
  d.role = "option button";
  d.state = option.value() != 0 ? "selected" : "not selected";
  d.position = stop_position(option);
}

}  // namespace

const Control::Behaviour Control::kCommandButtonKind = {
    .key = &Control::choice_key,
    .mouse = &Control::choice_mouse,
    .activate = &Control::click,
    .describe = describe_button,
};

const Control::Behaviour Control::kCheckBoxKind = {
    .key = &Control::choice_key,
    .mouse = &Control::choice_mouse,
    .activate = &Control::toggle,
    .set_value = &Control::set_check,
    .kept = "value",
    .stage = RestoreStage::kChoice,
    .state = &Control::check_state,
    .accepts = check_value,
    .restore = &Control::restore_check,
    .describe = describe_check_box,
};

const Control::Behaviour Control::kOptionButtonKind = {
    .key = &Control::choice_key,
    .mouse = &Control::choice_mouse,
    .activate = &Control::choose,
    .set_value = &Control::set_option,
    .kept = "value",
    .stage = RestoreStage::kChoice,
    .state = &Control::option_state,
    .accepts = option_value,
    .restore = &Control::restore_option,
    .describe = describe_option_button,
};

}  // namespace ravlo::forms
