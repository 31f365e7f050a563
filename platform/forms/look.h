// What the kinds' looks share: the view a control draws itself into, and the pieces of
// several kinds' looks (a caption with its access letter, a scroll bar's column, the rows of
// a list). Private to the toolkit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/forms/control.h"
#include "platform/screen/cells.h"
#include "platform/screen/painter.h"

namespace ravlo::forms {

using screen::Colours;
using screen::kScreen;
using screen::Line;
using screen::Painter;

// Code page 437 glyphs of the controls.
inline constexpr std::uint8_t kArrowUp = 0x1E;
inline constexpr std::uint8_t kArrowDown = 0x1F;
inline constexpr std::uint8_t kArrowLeft = 0x11;
inline constexpr std::uint8_t kArrowRight = 0x10;
inline constexpr std::uint8_t kTrough = 176;
inline constexpr std::uint8_t kThumb = 219;

// Everything a control's drawing needs.
struct View {
  const Control& control;
  Rect box;         // screen rectangle
  Painter paint;    // clipped to the box and its container
  Colours colours;  // text colours: dark grey text when disabled
  bool enabled;
  bool focused;      // has the focus, in the active form
  bool form_active;  // its form is on top and takes input
  screen::Frame& frame;
};

// The colour that makes one cell stand out of its background: access letters, a focused
// scroll bar's thumb.
int highlight_on(int bg);
// The selected row of a list: reversed, and brighter while the list has the focus.
Colours selection(Colours list, bool focused);

// Puts the terminal's cursor on cell (x, y), or the nearest cell of `clip`; `shown` for a
// text box's caret, which shows only where it stands.
void put_cursor(screen::Frame& frame, const Rect& clip, int x, int y, bool shown);
// The cursor on cell (x, y) of the focused control, or the nearest cell of it on view.
void place_cursor(const View& v, int x, int y, bool shown = false);

inline Line frame_line(const View& v) { return v.focused ? Line::kDouble : Line::kSingle; }

// A caption with its access letter marked; `x` is its first cell.
void caption(const View& v, int x, int y, Colours colours, int max_cells);
int caption_cells(const Control& control);

// The column of a scroll bar: arrows at both ends, the trough between, the thumb at
// `thumb`. Also used along a list's right frame column.
void vertical_bar(const Painter& paint, int x, int top, int length, int thumb, Colours colours,
                  Colours thumb_colours);
void horizontal_bar(const Painter& paint, int left, int y, int length, int thumb, Colours colours,
                    Colours thumb_colours);

// The rows of a framed list inside `box`; only the rows on view are read, so the cost does
// not grow with the list. `indent` gives each item's indent in cells.
template <typename Indent>
void list_rows(const View& v, const Rect& box, const ListRows& rows, int visible, Colours colours,
               bool focused, int marked, Indent indent) {
  const Rect area = screen::inner(box);
  const int count = static_cast<int>(rows.items.size());
  const int shown = std::min(visible, area.height);
  // The selected row where it is on view, else the first. With no row selected the cursor
  // stands on the frame above them, so that the first selection moves it, which a screen
  // reader notices (a change of colour alone it does not).
  int cursor_row = rows.index < 0 && marked < 0 ? box.top : area.top;
  for (int r = 0; r < shown; ++r) {
    const int index = rows.top + r;
    if (index < 0 || index >= count) break;
    const int y = area.top + r;
    const bool selected = index == rows.index || (rows.index < 0 && index == marked);
    const Colours row_colours = selected ? selection(colours, focused) : colours;
    if (selected) cursor_row = y;
    if (selected) v.paint.fill({y, area.left, 1, area.width}, U' ', row_colours);
    const int pad = std::min(indent(index), area.width);
    v.paint.text(area.left + pad, y, rows.items[static_cast<std::size_t>(index)], row_colours,
                 area.width - pad);
  }
  if (count > visible && shown >= 1) {
    const int thumb = thumb_offset(rows.top, 0, count - visible, shown - 2);
    vertical_bar(v.paint, box.left + box.width - 1, area.top, shown, thumb, colours, colours);
  }
  if (focused) place_cursor(v, area.left, cursor_row);
}

}  // namespace ravlo::forms
