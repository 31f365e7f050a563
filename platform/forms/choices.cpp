// Command buttons, check boxes and option buttons: keys and mouse, their values, what they
// keep, how they are said and how they look.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/kind.h"
#include "platform/forms/look.h"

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

void draw_button(View& v) {
  // A button too low for its box shows the focus by reversed colours instead of double lines.
  const bool boxed = v.box.height >= 3;
  const bool inverted = v.control.pressed() != (!boxed && v.focused);
  const Colours colours = inverted ? v.colours.reversed() : v.colours;
  v.paint.fill(v.box, U' ', colours);
  int text_left = v.box.left;
  int text_width = v.box.width;
  int row = v.box.top;
  if (boxed) {
    v.paint.frame(v.box, frame_line(v), colours);
    text_left += 1;
    text_width -= 2;
    row += v.box.height / 2;
  }
  const int cells = std::min(caption_cells(v.control), std::max(0, text_width));
  caption(v, text_left + (text_width - cells) / 2, row, colours, cells);
  place_cursor(v, text_left + (text_width - cells) / 2, row);
}

// Check box and option button: the marker, a blank, the caption.
void draw_choice(View& v) {
  v.paint.fill(v.box, U' ', v.colours);
  const bool on = v.control.value() == 1;
  const bool check = v.control.kind() == Kind::kCheckBox;
  const std::u32string marker = check ? (on ? U"[X]" : U"[ ]") : (on ? U"(\u2022)" : U"( )");
  // The focused one shows its marker reversed, so the focus is seen in any colours.
  const Colours marker_colours = v.focused ? v.colours.reversed() : v.colours;
  for (int i = 0; i < 3; ++i) v.paint.put(v.box.left + i, v.box.top, marker[i], marker_colours);
  caption(v, v.box.left + 4, v.box.top, v.colours, v.box.width - 4);
  // On the caption's first letter, where a reader's "word at the cursor" finds the name.
  place_cursor(v, v.box.left + 4, v.box.top);
}

}  // namespace

const Control::Behaviour Control::kCommandButtonKind = {
    .key = &Control::choice_key,
    .mouse = &Control::choice_mouse,
    .activate = &Control::click,
    .describe = describe_button,
    .draw = draw_button,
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
    .draw = draw_choice,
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
    .draw = draw_choice,
};

}  // namespace ravlo::forms
