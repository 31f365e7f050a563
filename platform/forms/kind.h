// A kind of control, whole: what it does under keys and mouse, what it keeps of what the
// user set, how a screen reader hears it and how it looks. One table per kind, in the unit
// of its kind: choices.cpp (command button, check box, option button), lists.cpp (list box,
// file, directory and drive lists), text_box.cpp, scroll_bar.cpp, labels.cpp (label,
// picture box, the form's own control: its window). Private to the toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/description.h"

namespace ravlo::forms {

struct View;

struct Control::Behaviour {
  bool takes_focus = true;
  // The control's own text (a caption, a text box's design-time text) as the layout gives it.
  void (Control::*begin)(std::string_view text) = &Control::begin_with_caption;
  bool (Control::*key)(const screen::InputEvent& event) = &Control::takes_no_key;
  void (Control::*mouse)(const screen::InputEvent& event, bool captured) = &Control::takes_no_mouse;
  void (Control::*activate)() = &Control::does_nothing;  // the access key, Space
  void (Control::*set_value)(int value) = &Control::keep_value;
  bool (Control::*framed)() const = &Control::never_framed;

  // What the user set, as it is kept between runs: `kept` names it ("" for a kind that keeps
  // nothing), `state` gives its text (nullopt: nothing set), `accepts` checks a kept text's
  // shape before anything changes, `restore` puts it back, in `stage` among the others.
  std::string_view kept = {};
  RestoreStage stage = RestoreStage::kSelection;
  std::optional<std::string> (Control::*state)() const = nullptr;
  bool (*accepts)(std::string_view value) = nullptr;
  Restored (Control::*restore)(std::string_view value) = nullptr;

  // Name, role, state and position as a screen reader says them.
  void (*describe)(const Control& control, Description& description) = nullptr;

  // Its look, drawn into a view clipped to where it may draw (look.h); and what it draws
  // over every control of its form (an open drop-down), clipped to the screen alone.
  void (*draw)(View& view) = nullptr;
  void (*draw_over)(const Control& control, screen::Frame& frame, bool form_active) = nullptr;
};

// What the kinds' descriptions share (description.cpp).
// A caption as it is said: trimmed, a run of blanks as one, a path as it is.
std::string caption_of(const Control& control);
// Where a control stands among the form's stops ("4 of 8"); an option button in its group.
std::string stop_position(const Control& control);
// "3 of 10" for the row `index` (from 0).
std::string count_of(int index, int count);
// The lines of a text laid out as labels, read on as one.
std::string run_on(const std::string& first, const std::string& second);
// The labels within a picture box, in reading order; `all` keeps the blank ones too.
std::vector<const Control*> labels_inside(const Control& box, bool all);

// A kept text that is a whole number, as check boxes and scroll bars keep their values.
std::optional<int> whole_number(std::string_view text);

}  // namespace ravlo::forms
