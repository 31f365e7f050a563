// Labels, picture boxes and the form's own control (its window): the kinds that show text
// and hold other controls, how they are said and how they look.
#include <algorithm>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/kind.h"
#include "platform/forms/look.h"
#include "platform/forms/registry.h"

namespace ravlo::forms {

namespace {

void describe_form(const Control& self, Description& d) {
  d.name = caption_of(self);
  if (!self.spoken().alert) {
    d.role = self.form().registry().is_main_form(self.form()) ? "window" : "dialog";
  }
}

void describe_label(const Control& label, Description& d) { d.name = caption_of(label); }

// A group is named by the form, or by the labels inside it; one that holds items (the WAD
// slots) says those that are filled.
void describe_group(const Control& box, Description& d) {
  d.role = "group";
  d.position = stop_position(box);
  if (!box.spoken().item.empty()) {
    d.name = box.spoken().name;
    for (const Item& item : items_of(box)) {
      if (item.caption.empty() || item.caption == box.spoken().none) continue;
      d.state += (d.state.empty() ? "" : ", ") + item.name + ", " + item.caption;
    }
    if (d.state.empty()) d.state = "empty";
    return;
  }
  if (!box.spoken().name.empty()) {
    d.name = box.spoken().name;
    return;
  }
  for (const Control* label : labels_inside(box, false))
    d.name = run_on(d.name, caption_of(*label));
}

// The window: its frame, the title line in the desktop's colours while it is active, and the
// caption centred in it with a blank on each side.
void draw_window(View& v) {
  const Control& self = v.control;
  const Rect outer = v.box;
  const Painter& paint = v.paint;
  const bool active = v.form_active;
  const Desktop& desktop = self.form().registry().desktop();
  const Colours colours{self.foreground(), self.background()};
  paint.fill(outer, U' ', colours);
  paint.frame(outer, active ? Line::kDouble : Line::kSingle, colours);
  const Colours title = active ? Colours{desktop.title_fg, desktop.title_bg} : colours;
  paint.recolour({outer.top, outer.left, 1, outer.width}, title);

  const std::string shown = self.shown_caption();
  const int cells = std::min(screen::cell_count(shown), outer.width - 4);
  int caption_x = outer.left + 1;
  if (cells > 0) {
    const int x = outer.left + 1 + (outer.width - 2 - (cells + 2)) / 2;
    paint.put(x, outer.top, U' ', title);
    paint.text(x + 1, outer.top, shown, title, cells);
    paint.put(x + 1 + cells, outer.top, U' ', title);
    caption_x = x + 1;
  }
  // An active form with no control that takes the focus keeps the cursor on its caption.
  if (active) put_cursor(v.frame, paint.clip(), caption_x, outer.top, false);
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
  const int x =
      v.control.align() == Align::kCentre ? v.box.left + (v.box.width - cells) / 2 : v.box.left;
  caption(v, x, v.box.top, v.colours, cells);
}

void draw_picture_box(View& v) {
  v.paint.fill(v.box, U' ', v.colours);
  v.paint.frame(v.box, frame_line(v), v.colours);
  place_cursor(v, v.box.left + 1, v.box.top + 1);
}

}  // namespace

const Control::Behaviour Control::kFormKind = {
    .takes_focus = false,
    .describe = describe_form,
    .draw = draw_window,
};

const Control::Behaviour Control::kLabelKind = {
    .takes_focus = false,
    .describe = describe_label,
    .draw = draw_label,
};

const Control::Behaviour Control::kPictureBoxKind = {
    .framed = &Control::always_framed,
    .describe = describe_group,
    .draw = draw_picture_box,
};

}  // namespace ravlo::forms
