/*
 * Builds a new frame from the registry's state by painting in layers: the desktop, the forms in
 * z-order, then the mouse pointer, each over what is already there. Along with the cells it
 * records which rows of the active form must stay in view. Separately, words_of turns an utterance
 * into glyphs and a caret for the screen-reader mode.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <string>

#include "platform/screen/painter.h"

namespace ravlo::render {

namespace {

using forms::Control;
using forms::Form;
using forms::Rect;
using screen::Frame;
using screen::kScreen;

// A form: its window, its controls in number order, then what they draw over the others.
void draw_form(Frame& frame, const Form& form) {
  const Rect shown = screen::intersect(form.rect(), kScreen);
  if (shown.width <= 0 || shown.height <= 0) return;
  const bool active = form.active();
  form.self().draw(frame, active);
  for (int n = 1; n < form.control_count(); ++n) form[n].draw(frame, active);
  // A second pass, because within a single one a control with a higher number would paint over
  // what a lower one draws here.
  for (int n = 1; n < form.control_count(); ++n) form[n].draw_over(frame, active);
}

// The pointer's cell: the glyph of the control under it, else of its form, else the cell
// as it is; always in swapped colours so that it stands out.
void draw_mouse(Frame& frame, const forms::Registry& registry) {
  const int x = registry.mouse_x();
  const int y = registry.mouse_y();
  // Must come before the cell is fetched: CellBuffer::at does not check its range.
  if (!screen::CellBuffer::contains(x, y)) return;
  std::uint8_t glyph = 0;
  if (const Form* form = registry.form_at(x, y)) {
    const Control* control = form->control_at(x, y);
    if (control && control->mouse_glyph() != 0) {
      glyph = control->mouse_glyph();
    } else {
      // A glyph of 0 means none is set, so the control defers to its form, and a form with 0
      // leaves the cell's own glyph.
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
  // Leaves only the desktop fill, with no pointer, and the frame's default of no rows to keep.
  if (registry.screen_hidden()) return frame;
  for (const Form* form : registry.z_order()) draw_form(frame, *form);
  if (const Form* active = registry.active_form()) {
    Rect keep = screen::intersect(active->rect(), kScreen);
    const Control* focused = active->focused();
    if (focused && focused->dropped_down()) {
      const Rect drop = screen::intersect(focused->drop_rect(), kScreen);
      // Widens the rows to take in an open list. A form on rows 5 to 14 with a list on rows 12 to
      // 17 gives bottom 18 and height 13, so rows 5 to 17 are kept.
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

// One glyph is added for each code point read, so the caret counts code points; it is clamped to
// 0..size, where size means after the last.
screen::Words words_of(const forms::Utterance& utterance) {
  screen::Words words;
  for (screen::Utf8Reader reader(utterance.words); !reader.done();) {
    words.text += screen::cell_glyph(reader.next());
  }
  words.caret = std::clamp(utterance.caret, 0, static_cast<int>(words.text.size()));
  words.caret_visible = utterance.caret_shown;
  return words;
}

}  // namespace ravlo::render
