// Horizontal and vertical scroll bars: arrows, trough, thumb and keys, the value they keep,
// how they are said and how they look.
#include <algorithm>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/kind.h"
#include "platform/forms/look.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

// Adding half the range before dividing rounds to the nearest cell: 50 in 0..100 on 10 cells gives
// (50 * 9 + 50) / 100 = 5. The early return keeps an empty range from dividing by zero.
int thumb_offset(int value, int min, int max, int track) {
  if (max <= min || track <= 1) return 0;
  const int range = max - min;
  const int clamped = std::clamp(value, min, max) - min;
  return (clamped * (track - 1) + range / 2) / range;
}

int Control::scroll_track_length() const {
  return (kind_ == Kind::kHScrollBar ? rect_.width : rect_.height) - 2;
}

// The reverse of thumb_offset, for drags. Offsets past either end are clamped, so the end cells
// give exactly min_ and max_. With 0..100 on 10 cells, offset 5 gives (500 + 4) / 9 = 56, which
// thumb_offset puts back on cell 5.
int Control::value_at_track(int offset) const {
  const int track = scroll_track_length();
  if (track <= 1 || max_ <= min_) return min_;
  offset = std::clamp(offset, 0, track - 1);
  return min_ + (offset * (max_ - min_) + (track - 1) / 2) / (track - 1);
}

// The sum may leave the range; set_scroll_value, this kind's set_value hook, clamps it.
void Control::step_scroll(int delta) { set_value(value_ + delta); }

void Control::scroll_mouse(const InputEvent& event, bool captured) {
  const Rect at = screen_rect();
  const bool horizontal = kind_ == Kind::kHScrollBar;
  const int offset = horizontal ? event.x - at.left : event.y - at.top;  // 0 is the first arrow
  const int length = horizontal ? at.width : at.height;
  // The added 1 steps over the first arrow, so thumb and offset share one origin. With 12 cells
  // and 50 in 0..100 the thumb is at 6: a press at 3 pages back, one at 6 starts a drag.
  const int thumb = 1 + thumb_offset(value_, min_, max_, length - 2);
  if (event.action == MouseAction::kRelease) {
    drag_grab_ = -1;
    return;
  }
  if (event.action == MouseAction::kMove) {
    // Needs a press that began on the thumb; taking off 1 turns the bar offset into a trough
    // offset.
    if (captured && drag_grab_ >= 0) set_value(value_at_track(offset - 1));
    return;
  }
  if (event.action == MouseAction::kWheelUp) return step_scroll(-small_change_);
  if (event.action == MouseAction::kWheelDown) return step_scroll(small_change_);
  if (event.action != MouseAction::kPress) return;
  if (offset <= 0) {
    step_scroll(-small_change_);
  } else if (offset >= length - 1) {
    step_scroll(small_change_);
  } else if (offset == thumb) {
    // At least 1 here, so it marks a drag until the release sets -1.
    drag_grab_ = offset;
  } else {
    step_scroll(offset < thumb ? -large_change_ : large_change_);
  }
}

// True means the key was used, even when the value already stands at its limit.
bool Control::scroll_key(const InputEvent& event) {
  switch (event.key) {
    case Key::kLeft:
    case Key::kUp:
      step_scroll(-small_change_);
      return true;
    case Key::kRight:
    case Key::kDown:
      step_scroll(small_change_);
      return true;
    case Key::kPageUp:
      step_scroll(-large_change_);
      return true;
    case Key::kPageDown:
      step_scroll(large_change_);
      return true;
    case Key::kHome:
      set_value(min_);
      return true;
    case Key::kEnd:
      set_value(max_);
      return true;
    default:
      return false;
  }
}

// A scroll bar's value is held within its minimum and maximum.
void Control::begin_scroll_bar(std::string_view caption) {
  begin_with_caption(caption);
  // std::clamp requires an upper bound no lower than the lower one; with max_ below min_ the value
  // becomes min_.
  value_ = std::clamp(value_, min_, std::max(min_, max_));
}

void Control::set_scroll_value(int value) {
  const int clamped = std::clamp(value, min_, std::max(min_, max_));
  // A step against an end changes nothing and so raises no event.
  if (clamped == value_) return;
  value_ = clamped;
  raise(Event::kChange);
}

std::optional<std::string> Control::scroll_state() const { return std::to_string(value_); }

Restored Control::restore_scroll(std::string_view value) {
  // The dereference needs text that scroll_value_text accepts; a number outside the present range
  // is clamped.
  set_value(*whole_number(value));
  return Restored::kDone;
}

namespace {

bool scroll_value_text(std::string_view value) { return whole_number(value).has_value(); }

// The value in the form's own words where it has some ("# per cent"), else the number.
std::string scroll_value(const Control& bar) {
  const std::string number = std::to_string(bar.value() + bar.spoken().value_offset);
  std::string words(bar.spoken().value.empty() ? "#" : bar.spoken().value);
  const std::size_t mark = words.find('#');
  // Only the first '#' is replaced; words without one are said unchanged.
  if (mark != std::string::npos) words.replace(mark, 1, number);
  return words;
}

void describe_scroll_bar(const Control& bar, Description& d) {
  d.name = bar.spoken().name;
  d.role = "scroll bar";
  d.state = scroll_value(bar);
  d.position = stop_position(bar);
}

void draw_scroll_bar(View& v) {
  const Control& c = v.control;
  const Colours thumb_colours =
      v.focused ? Colours{highlight_on(v.colours.bg), v.colours.bg} : v.colours;
  if (c.kind() == Kind::kHScrollBar) {
    // The same formula as in scroll_mouse, so that the thumb is drawn where a press grabs it.
    const int thumb = thumb_offset(c.value(), c.minimum(), c.maximum(), v.box.width - 2);
    for (int y = v.box.top; y < v.box.top + v.box.height; ++y) {
      horizontal_bar(v.paint, v.box.left, y, v.box.width, thumb, v.colours, thumb_colours);
    }
    place_cursor(v, v.box.width >= 3 ? v.box.left + 1 + thumb : v.box.left, v.box.top);
  } else {
    const int thumb = thumb_offset(c.value(), c.minimum(), c.maximum(), v.box.height - 2);
    for (int x = v.box.left; x < v.box.left + v.box.width; ++x) {
      vertical_bar(v.paint, x, v.box.top, v.box.height, thumb, v.colours, thumb_colours);
    }
    // Below three cells there is no trough to hold the thumb, so the cursor goes to the bar's
    // first cell.
    place_cursor(v, v.box.left, v.box.height >= 3 ? v.box.top + 1 + thumb : v.box.top);
  }
}

}  // namespace

const Control::Behaviour Control::kScrollBarKind = {
    .begin = &Control::begin_scroll_bar,
    .key = &Control::scroll_key,
    .mouse = &Control::scroll_mouse,
    .set_value = &Control::set_scroll_value,
    .kept = "value",
    .stage = RestoreStage::kScroll,
    .state = &Control::scroll_state,
    .accepts = scroll_value_text,
    .restore = &Control::restore_scroll,
    .describe = describe_scroll_bar,
    .draw = draw_scroll_bar,
};

}  // namespace ravlo::forms
