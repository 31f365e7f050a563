// The one-line text box: typing and editing with a selection, the caret kept in view; the
// text it keeps, how it is said and how it looks.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/kind.h"
#include "platform/forms/look.h"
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
  caret_ = static_cast<int>(text_.size());
  keep_caret_visible();
}

namespace {

// What a paste puts in a one-line box for one character of it: a line break (CR LF is one)
// or a tab is a blank, other control characters and bytes that were no UTF-8 are nothing.
std::optional<char32_t> pasted_character(char32_t c) {
  if (c == U'\n' || c == U'\r' || c == U'\t') return U' ';
  if (c < U' ' || (c >= 0x7F && c <= 0x9F) || (c >= 0xDC80 && c <= 0xDCFF)) return std::nullopt;
  return c;
}

}  // namespace

// Every edit works on the text where it changes: typing at the end of a long text costs the
// same as in an empty box.
bool Control::text_key(const InputEvent& event) {
  const int length = static_cast<int>(text_.size());
  caret_ = std::clamp(caret_, 0, length);
  anchor_ = std::clamp(anchor_, 0, length);
  const int start = selection_start();
  const int end = selection_end();
  const bool selected = start != end;
  // Typing, Backspace and Delete take the selection away first.
  const auto cut = [&] {
    text_.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    caret_ = start;
  };
  switch (event.key) {
    case Key::kChar:
      if (event.alt || event.ctrl || event.ch < U' ' || event.ch == 0x7F) return false;
      if (selected) cut();
      text_.insert(static_cast<std::size_t>(caret_), 1, event.ch);
      ++caret_;
      break;
    case Key::kBackspace:
      if (selected) {
        cut();
      } else if (caret_ > 0) {
        text_.erase(static_cast<std::size_t>(--caret_), 1);
      }
      break;
    case Key::kDelete:
      if (selected) {
        cut();
      } else if (caret_ < length) {
        text_.erase(static_cast<std::size_t>(caret_), 1);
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
  keep_caret_visible();
  return true;
}

void Control::paste(std::string_view utf8) {
  // The line break most copied lines end with is no part of the text.
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r')) utf8.remove_suffix(1);
  const std::u32string characters = decode_utf8(utf8);
  std::u32string pasted;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (characters[i] == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') continue;
    if (const std::optional<char32_t> kept = pasted_character(characters[i])) pasted += *kept;
  }
  const int length = static_cast<int>(text_.size());
  const int start = std::clamp(selection_start(), 0, length);
  const int end = std::clamp(selection_end(), 0, length);
  text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), pasted);
  caret_ = anchor_ = start + static_cast<int>(pasted.size());
  keep_caret_visible();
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
  const int length = static_cast<int>(text_.size());
  caret_ = std::clamp(scroll_ + event.x - at.left - (framed() ? 1 : 0), 0, length);
  if (press && !event.shift) anchor_ = caret_;
  keep_caret_visible();
}

void Control::begin_with_text(std::string_view text) {
  text_ = decode_utf8(text);
  caret_ = anchor_ = static_cast<int>(text_.size());
  keep_caret_visible();
}

bool Control::framed_when_tall() const { return rect_.height >= 3; }

std::optional<std::string> Control::text_state() const { return selected_text(); }

Restored Control::restore_text(std::string_view text) {
  set_text(std::string(text));
  return Restored::kDone;
}

namespace {

void describe_text_box(const Control& box, Description& d) {
  d.name = box.spoken().name;
  d.role = "text box";
  d.state = box.selected_text();
  d.position = stop_position(box);
}

void draw_text_box(View& v) {
  const Control& c = v.control;
  v.paint.fill(v.box, U' ', v.colours);
  Rect text_area = v.box;
  if (c.framed()) {
    v.paint.frame(v.box, frame_line(v), v.colours);
    text_area = screen::inner(v.box);
  }
  if (text_area.height <= 0 || text_area.width <= 0) {
    place_cursor(v, v.box.left, v.box.top);
    return;
  }
  const int y = text_area.top;
  v.paint.text(text_area.left, y, c.selected_text(), v.colours, text_area.width, c.scroll());
  if (!v.focused) return;
  // The selection is marked as a focused list's selected row is, where it is on view.
  const int from = std::max(c.selection_start(), c.scroll());
  const int to = std::min(c.selection_end(), c.scroll() + text_area.width);
  if (from < to) {
    v.paint.recolour({y, text_area.left + from - c.scroll(), 1, to - from},
                     selection(v.colours, true));
  }
  place_cursor(v, text_area.left + c.caret() - c.scroll(), y, true);
}

}  // namespace

const Control::Behaviour Control::kTextBoxKind = {
    .begin = &Control::begin_with_text,
    .key = &Control::text_key,
    .mouse = &Control::text_mouse,
    .framed = &Control::framed_when_tall,
    .kept = "text",
    .stage = RestoreStage::kText,
    .state = &Control::text_state,
    .restore = &Control::restore_text,
    .describe = describe_text_box,
    .draw = draw_text_box,
};

}  // namespace ravlo::forms
