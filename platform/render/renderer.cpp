#include "platform/render/renderer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/render/painter.h"

namespace ravlo::render {

namespace {

using forms::Control;
using forms::Form;
using forms::Kind;
using forms::ListRows;
using forms::Rect;
using screen::Frame;

// Code page 437 glyphs of the controls.
constexpr std::uint8_t kArrowUp = 0x1E;
constexpr std::uint8_t kArrowDown = 0x1F;
constexpr std::uint8_t kArrowLeft = 0x11;
constexpr std::uint8_t kArrowRight = 0x10;
constexpr std::uint8_t kTrough = 176;
constexpr std::uint8_t kThumb = 219;

constexpr Rect kScreen{0, 0, screen::kRows, screen::kColumns};

bool light(int colour) { return colour == screen::kLightGrey || colour >= screen::kDarkGrey; }

// The colour that makes one cell stand out of its background: access letters, a focused
// scroll bar's thumb.
int highlight_on(int bg) { return light(bg) ? screen::kYellow : screen::kBrightWhite; }

// The selected row of a list: reversed, and brighter while the list has the focus.
Colours selection(Colours list, bool focused) {
  if (!focused) return list.reversed();
  return {screen::kBrightWhite, list.bg == screen::kBlue ? screen::kCyan : screen::kBlue};
}

bool enabled_with_containers(const Control& control) {
  for (const Control* c = &control; c; c = c->parent()) {
    if (!c->enabled()) return false;
  }
  return true;
}

// Where a control may draw: its container's client area (the form's, or each enclosing
// picture box's inner area), within the screen.
Rect container_clip(const Form& form, const Control& control) {
  Rect clip = intersect(form.client_rect(), kScreen);
  for (const Control* up = control.parent(); up; up = up->parent()) {
    clip = intersect(clip, inner(up->screen_rect()));
  }
  return clip;
}

// Everything a control's drawing needs.
struct View {
  const Control& control;
  Rect box;         // screen rectangle
  Painter paint;    // clipped to the box and its container
  Colours colours;  // text colours: dark grey text when disabled
  bool enabled;
  bool focused;  // has the focus, in the active form
  Frame& frame;
};

// Puts the terminal's cursor on cell (x, y), or the nearest cell of `clip`; `shown` for a
// text box's caret, which shows only where it stands.
void put_cursor(Frame& frame, const Rect& clip, int x, int y, bool shown) {
  frame.cursor_placed = true;
  frame.caret_visible = shown && clip.contains(x, y);
  frame.caret_x = std::clamp(x, clip.left, clip.left + clip.width - 1);
  frame.caret_y = std::clamp(y, clip.top, clip.top + clip.height - 1);
}

// The cursor on cell (x, y) of the focused control, or the nearest cell of it on view.
void place_cursor(const View& v, int x, int y, bool shown = false) {
  const Rect& clip = v.paint.clip();
  if (!v.focused || clip.width <= 0 || clip.height <= 0) return;
  put_cursor(v.frame, clip, x, y, shown);
}

Line frame_line(const View& v) { return v.focused ? Line::kDouble : Line::kSingle; }

// A caption with its access letter marked; `x` is its first cell.
void caption(const View& v, int x, int y, Colours colours, int max_cells) {
  int access = -1;
  const std::string shown = v.control.shown_caption(&access);
  const int cells = v.paint.text(x, y, shown, colours, max_cells);
  if (v.enabled && access >= 0 && access < cells) {
    v.paint.recolour({y, x + access, 1, 1}, {highlight_on(colours.bg), colours.bg});
  }
}

int caption_cells(const Control& control) { return cell_count(control.shown_caption()); }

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

void draw_label(View& v) {
  v.paint.fill(v.box, U' ', v.colours);
  const int whole = caption_cells(v.control);
  constexpr std::string_view kEllipsis = "...";
  constexpr int kEllipsisCells = static_cast<int>(kEllipsis.size());
  if (v.control.path_text() && whole > v.box.width && v.box.width > kEllipsisCells) {
    // A path that does not fit shows its end, which names the file.
    const int kept = v.box.width - kEllipsisCells;
    v.paint.text(v.box.left, v.box.top, kEllipsis, v.colours, kEllipsisCells);
    v.paint.text(v.box.left + kEllipsisCells, v.box.top, v.control.caption(), v.colours, kept,
                 whole - kept);
    return;
  }
  const int cells = std::min(whole, v.box.width);
  const int x = v.control.align() == forms::Align::kCentre ? v.box.left + (v.box.width - cells) / 2
                                                           : v.box.left;
  caption(v, x, v.box.top, v.colours, cells);
}

// The column of a scroll bar: arrows at both ends, the trough between, the thumb at
// `thumb`. Also used along a list's right frame column.
void vertical_bar(const Painter& paint, int x, int top, int length, int thumb, Colours colours,
                  Colours thumb_colours) {
  if (length <= 0) return;
  paint.fill({top, x, length, 1}, screen::cp437_to_unicode(kTrough), colours);
  paint.put_cp437(x, top, kArrowUp, colours);
  if (length >= 2) paint.put_cp437(x, top + length - 1, kArrowDown, colours);
  if (length >= 3) paint.put_cp437(x, top + 1 + thumb, kThumb, thumb_colours);
}

void horizontal_bar(const Painter& paint, int left, int y, int length, int thumb, Colours colours,
                    Colours thumb_colours) {
  if (length <= 0) return;
  paint.fill({y, left, 1, length}, screen::cp437_to_unicode(kTrough), colours);
  paint.put_cp437(left, y, kArrowLeft, colours);
  if (length >= 2) paint.put_cp437(left + length - 1, y, kArrowRight, colours);
  if (length >= 3) paint.put_cp437(left + 1 + thumb, y, kThumb, thumb_colours);
}

void draw_scroll_bar(View& v) {
  const Control& c = v.control;
  const Colours thumb_colours =
      v.focused ? Colours{highlight_on(v.colours.bg), v.colours.bg} : v.colours;
  if (c.kind() == Kind::kHScrollBar) {
    const int thumb = forms::thumb_offset(c.value(), c.minimum(), c.maximum(), v.box.width - 2);
    for (int y = v.box.top; y < v.box.top + v.box.height; ++y) {
      horizontal_bar(v.paint, v.box.left, y, v.box.width, thumb, v.colours, thumb_colours);
    }
    place_cursor(v, v.box.width >= 3 ? v.box.left + 1 + thumb : v.box.left, v.box.top);
  } else {
    const int thumb = forms::thumb_offset(c.value(), c.minimum(), c.maximum(), v.box.height - 2);
    for (int x = v.box.left; x < v.box.left + v.box.width; ++x) {
      vertical_bar(v.paint, x, v.box.top, v.box.height, thumb, v.colours, thumb_colours);
    }
    place_cursor(v, v.box.left, v.box.height >= 3 ? v.box.top + 1 + thumb : v.box.top);
  }
}

// The rows of a framed list inside `box`; only the rows on view are read, so the cost does
// not grow with the list. `indent` gives each item's indent in cells.
template <typename Indent>
void list_rows(const View& v, const Rect& box, const ListRows& rows, int visible, Colours colours,
               bool focused, int marked, Indent indent) {
  const Rect area = inner(box);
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
    const int thumb = forms::thumb_offset(rows.top, 0, count - visible, shown - 2);
    vertical_bar(v.paint, box.left + box.width - 1, area.top, shown, thumb, colours, colours);
  }
  if (focused) place_cursor(v, area.left, cursor_row);
}

// A directory list's open chain steps in one cell per level and the subdirectories stand one
// further in, under the last. However deep the directory, the steps end at half the list's
// width, the upper levels flush left, so that the current directory's own name and those of
// its subdirectories always show.
int directory_indent(int index, int depth, int width) {
  const int deepest = std::min(depth, width / 2);
  return std::max(0, std::min(index, depth) - (depth - deepest));
}

void draw_list(View& v) {
  const Control& c = v.control;
  v.paint.fill(v.box, U' ', v.colours);
  v.paint.frame(v.box, frame_line(v), v.colours);
  const ListRows& rows = c.rows();
  if (c.kind() == Kind::kDirList) {
    const int depth = c.open_depth();
    const int width = inner(v.box).width;
    list_rows(v, v.box, rows, c.visible_rows(), v.colours, v.focused, depth - 1,
              [depth, width](int index) { return directory_indent(index, depth, width); });
  } else {
    list_rows(v, v.box, rows, c.visible_rows(), v.colours, v.focused, -1, [](int) { return 0; });
  }
}

void draw_drive_field(View& v) {
  const Colours colours = v.focused ? v.colours.reversed() : v.colours;
  const Rect row{v.box.top, v.box.left, 1, v.box.width};
  v.paint.fill(row, U' ', colours);
  v.paint.text(v.box.left, v.box.top, v.control.drive(), colours, v.box.width - 1);
  v.paint.put_cp437(v.box.left + v.box.width - 1, v.box.top, kArrowDown, colours);
  place_cursor(v, v.box.left, v.box.top);
}

// An open drive drop-down lies over every other control of its form and may leave the
// form: it is clipped to the screen alone.
void draw_drop_down(Frame& frame, const Control& control, Colours colours, bool focused) {
  const Rect box = control.drop_rect();
  const View v{control, box, Painter(frame.cells, kScreen), colours, true, focused, frame};
  v.paint.fill(box, U' ', colours);
  v.paint.frame(box, Line::kSingle, colours);
  const ListRows& rows = control.drop_rows();
  list_rows(v, box, rows, static_cast<int>(rows.items.size()), colours, focused, -1,
            [](int) { return 0; });
}

void draw_text_box(View& v) {
  const Control& c = v.control;
  v.paint.fill(v.box, U' ', v.colours);
  Rect text_area = v.box;
  if (c.framed()) {
    v.paint.frame(v.box, frame_line(v), v.colours);
    text_area = inner(v.box);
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

void draw_picture_box(View& v) {
  v.paint.fill(v.box, U' ', v.colours);
  v.paint.frame(v.box, frame_line(v), v.colours);
  place_cursor(v, v.box.left + 1, v.box.top + 1);
}

void draw_control(Frame& frame, const Form& form, const Control& control, bool form_active) {
  const Rect box = control.screen_rect();
  const Painter paint = Painter(frame.cells, container_clip(form, control)).clipped(box);
  if (paint.clip().width <= 0 || paint.clip().height <= 0) return;
  const bool enabled = enabled_with_containers(control);
  const Colours colours{enabled ? control.foreground() : screen::kDarkGrey, control.background()};
  View v{control, box, paint, colours, enabled, form_active && control.has_focus(), frame};
  switch (control.kind()) {
    case Kind::kCommandButton:
      draw_button(v);
      break;
    case Kind::kCheckBox:
    case Kind::kOptionButton:
      draw_choice(v);
      break;
    case Kind::kLabel:
      draw_label(v);
      break;
    case Kind::kListBox:
    case Kind::kFileList:
    case Kind::kDirList:
      draw_list(v);
      break;
    case Kind::kTextBox:
      draw_text_box(v);
      break;
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      draw_scroll_bar(v);
      break;
    case Kind::kPictureBox:
      draw_picture_box(v);
      break;
    case Kind::kDriveList:
      draw_drive_field(v);
      break;
    case Kind::kForm:
      break;
  }
}

void draw_form(Frame& frame, const Form& form, const forms::Desktop& desktop) {
  const Rect outer = form.rect();
  const Painter paint(frame.cells, outer);
  if (paint.clip().width <= 0 || paint.clip().height <= 0) return;
  const bool active = form.active();
  const Colours colours{form.self().foreground(), form.self().background()};
  paint.fill(outer, U' ', colours);
  paint.frame(outer, active ? Line::kDouble : Line::kSingle, colours);
  const Colours title = active ? Colours{desktop.title_fg, desktop.title_bg} : colours;
  paint.recolour({outer.top, outer.left, 1, outer.width}, title);

  // The caption, centred in the top line with a blank on each side.
  const std::string shown = form.self().shown_caption();
  const int cells = std::min(cell_count(shown), outer.width - 4);
  int caption_x = outer.left + 1;
  if (cells > 0) {
    const int x = outer.left + 1 + (outer.width - 2 - (cells + 2)) / 2;
    paint.put(x, outer.top, U' ', title);
    paint.text(x + 1, outer.top, shown, title, cells);
    paint.put(x + 1 + cells, outer.top, U' ', title);
    caption_x = x + 1;
  }
  // An active form with no control that takes the focus keeps the cursor on its caption.
  if (active) put_cursor(frame, paint.clip(), caption_x, outer.top, false);

  for (int n = 1; n < form.control_count(); ++n) draw_control(frame, form, form[n], active);
  for (int n = 1; n < form.control_count(); ++n) {
    const Control& control = form[n];
    if (control.kind() != Kind::kDriveList || !control.dropped_down()) continue;
    draw_drop_down(frame, control, {control.foreground(), control.background()},
                   active && control.has_focus());
  }
}

// The pointer's cell: the glyph of the control under it, else of its form, else the cell
// as it is; always in swapped colours so that it stands out.
void draw_mouse(Frame& frame, const forms::Registry& registry) {
  const int x = registry.mouse_x();
  const int y = registry.mouse_y();
  if (!screen::CellBuffer::contains(x, y)) return;
  std::uint8_t glyph = 0;
  if (const Form* form = registry.form_at(x, y)) {
    const Control* control = form->control_at(x, y);
    if (control && control->mouse_glyph() != 0) {
      glyph = control->mouse_glyph();
    } else {
      glyph = form->self().mouse_glyph();
    }
  }
  screen::Cell& cell = frame.cells.at(x, y);
  if (glyph != 0) cell.glyph = screen::cp437_to_unicode(glyph);
  std::swap(cell.fg, cell.bg);
}

}  // namespace

Frame render(const forms::Registry& registry) {
  Frame frame;
  const forms::Desktop& desktop = registry.desktop();
  frame.cells.fill({screen::cp437_to_unicode(desktop.fill),
                    static_cast<std::uint8_t>(desktop.fg & 0x0F),
                    static_cast<std::uint8_t>(desktop.bg & 0x0F)});
  if (registry.screen_hidden()) return frame;
  for (const Form* form : registry.z_order()) draw_form(frame, *form, desktop);
  if (const Form* active = registry.active_form()) {
    Rect keep = intersect(active->rect(), kScreen);
    const Control* focused = active->focused();
    if (focused && focused->kind() == Kind::kDriveList && focused->dropped_down()) {
      const Rect drop = intersect(focused->drop_rect(), kScreen);
      const int bottom = std::max(keep.top + keep.height, drop.top + drop.height);
      keep.top = std::min(keep.top, drop.top);
      keep.height = bottom - keep.top;
    }
    if (keep.height > 0) {
      frame.keep_top = keep.top;
      frame.keep_bottom = keep.top + keep.height - 1;
    }
  }
  if (registry.mouse_seen()) draw_mouse(frame, registry);
  return frame;
}

screen::Words words_of(const forms::Utterance& utterance) {
  screen::Words words;
  for (Utf8Reader reader(utterance.words); !reader.done();) words.text += cell_glyph(reader.next());
  words.caret = std::clamp(utterance.caret, 0, static_cast<int>(words.text.size()));
  words.caret_visible = utterance.caret_shown;
  return words;
}

}  // namespace ravlo::render
