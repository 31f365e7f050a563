// Horizontal and vertical scroll bars: arrows, trough, thumb and keys.
#include <algorithm>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

// Scales the value to a cell from 0 to track - 1; adding half the range before dividing rounds to
// the nearest cell. Value 7 in 0 to 10 on a track of 5 gives (7 * 4 + 5) / 10 = 3.
int thumb_offset(int value, int min, int max, int track) {
  if (max <= min || track <= 1) return 0;
  const int range = max - min;
  const int clamped = std::clamp(value, min, max) - min;
  return (clamped * (track - 1) + range / 2) / range;
}

int Control::scroll_track_length() const {
  return (kind_ == Kind::kHScrollBar ? rect_.width : rect_.height) - 2;
}

// The inverse of thumb_offset, again rounded to nearest. Where the range is wider than the track
// the round trip is not exact: cell 3 of 5 in 0 to 10 gives (3 * 10 + 2) / 4 = 8, though 7 is
// drawn there too.
int Control::value_at_track(int offset) const {
  const int track = scroll_track_length();
  if (track <= 1 || max_ <= min_) return min_;
  offset = std::clamp(offset, 0, track - 1);
  return min_ + (offset * (max_ - min_) + (track - 1) / 2) / (track - 1);
}

void Control::step_scroll(int delta) { set_value(value_ + delta); }

void Control::scroll_mouse(const InputEvent& event, bool captured) {
  const Rect at = screen_rect();
  const bool horizontal = kind_ == Kind::kHScrollBar;
  const int offset = horizontal ? event.x - at.left : event.y - at.top;  // 0 is the first arrow
  const int length = horizontal ? at.width : at.height;
  // The 1 is the first arrow's cell, so thumb and offset count from the same origin.
  const int thumb = 1 + thumb_offset(value_, min_, max_, length - 2);
  if (event.action == MouseAction::kRelease) {
    drag_grab_ = -1;
    return;
  }
  if (event.action == MouseAction::kMove) {
    // A drag moves the value only if the press landed on the thumb, since only that sets
    // drag_grab_ to zero or above; a press on an arrow or the trough does not start one.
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
    drag_grab_ = offset;
  } else {
    // The trough pages towards the pointer, by the side of the thumb that was hit.
    step_scroll(offset < thumb ? -large_change_ : large_change_);
  }
}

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

}  // namespace ravlo::forms
