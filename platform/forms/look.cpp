// A control drawing itself: the view its kind's look is drawn into, clipped to where the
// control may draw, and the pieces that several kinds' looks share.
#include "platform/forms/look.h"

#include <string>

#include "platform/forms/form.h"
#include "platform/forms/kind.h"

namespace ravlo::forms {

namespace {

// Counts light grey and the colours from dark grey upward as light, which decides between the two
// access-letter colours in highlight_on.
bool light(int colour) { return colour == screen::kLightGrey || colour >= screen::kDarkGrey; }

// Walks from the control up through its parents, so one disabled picture box greys everything
// nested in it even while the inner controls' own flags stay set.
bool enabled_with_containers(const Control& control) {
  for (const Control* c = &control; c; c = c->parent()) {
    if (!c->enabled()) return false;
  }
  return true;
}

// Where a control may draw: its container's client area (the form's, or each enclosing
// picture box's inner area), within the screen. The form's own control draws the window.
Rect container_clip(const Control& control) {
  if (control.kind() == Kind::kForm) return kScreen;
  Rect clip = screen::intersect(control.form().client_rect(), kScreen);
  for (const Control* up = control.parent(); up; up = up->parent()) {
    // Intersecting can only shrink the clip, so a box nested two deep is cut by both inner areas.
    // The result may be empty; draw tests for that.
    clip = screen::intersect(clip, screen::inner(up->screen_rect()));
  }
  return clip;
}

}  // namespace

int highlight_on(int bg) { return light(bg) ? screen::kYellow : screen::kBrightWhite; }

Colours selection(Colours list, bool focused) {
  if (!focused) return list.reversed();
  // On a blue list a blue bar would not show, so cyan takes its place.
  return {screen::kBrightWhite, list.bg == screen::kBlue ? screen::kCyan : screen::kBlue};
}

void put_cursor(screen::Frame& frame, const Rect& clip, int x, int y, bool shown) {
  frame.cursor_placed = true;
  frame.caret_visible = shown && clip.contains(x, y);
  // std::clamp needs its low bound no greater than its high one, so `clip` must not be empty. With
  // left 10 and width 5, x = 20 gives 14, and the caret is not visible because the clip does not
  // contain x.
  frame.caret_x = std::clamp(x, clip.left, clip.left + clip.width - 1);
  frame.caret_y = std::clamp(y, clip.top, clip.top + clip.height - 1);
}

void place_cursor(const View& v, int x, int y, bool shown) {
  const Rect& clip = v.paint.clip();
  if (!v.focused || clip.width <= 0 || clip.height <= 0) return;
  put_cursor(v.frame, clip, x, y, shown);
}

void caption(const View& v, int x, int y, Colours colours, int max_cells) {
  int access = -1;
  const std::string shown = v.control.shown_caption(&access);
  const int cells = v.paint.text(x, y, shown, colours, max_cells);
  // An access letter beyond the cells actually drawn is left alone; otherwise the recolouring
  // would mark a cell outside the shortened caption.
  if (v.enabled && access >= 0 && access < cells) {
    v.paint.recolour({y, x + access, 1, 1}, {highlight_on(colours.bg), colours.bg});
  }
}

int caption_cells(const Control& control) { return screen::cell_count(control.shown_caption()); }

// A bar of length 1 is just the up arrow, and length 2 is both arrows with no thumb. `thumb`
// counts from the first trough cell and is not clamped here, so callers keep it within 0 to length
// - 3. With top 5 and length 10, thumb 0 lands on row 6 and thumb 7 on row 13, just above the down
// arrow on row 14.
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

void Control::draw(screen::Frame& frame, bool form_active) const {
  if (!behaviour_->draw) return;
  const Rect box = screen_rect();
  const Painter paint = Painter(frame.cells, container_clip(*this)).clipped(box);
  // A control scrolled or placed wholly outside its container stops here, before its look runs
  // with an empty clip.
  if (paint.clip().width <= 0 || paint.clip().height <= 0) return;
  const bool enabled = enabled_with_containers(*this);
  const Colours colours{enabled ? fg_ : screen::kDarkGrey, bg_};
  View v{*this, box, paint, colours, enabled, form_active && has_focus(), form_active, frame};
  behaviour_->draw(v);
}

// The hook receives the whole frame and no clipped painter, so what it draws is not held to the
// control's box or container.
void Control::draw_over(screen::Frame& frame, bool form_active) const {
  if (behaviour_->draw_over) behaviour_->draw_over(*this, frame, form_active);
}

}  // namespace ravlo::forms
