/*
 * Keeps a window's controls in one vector whose index is the control number, and works out from it
 * focus, tab order, access keys, hit-testing and which handler an event runs. Tab stops are
 * computed afresh on each call from what can take the focus at that moment, so no separate list
 * has to be kept in step. A key passes in turn to an open drop-down, Tab, Alt with a letter, the
 * focused control and last the moves that buttons share. Showing and hiding go through the
 * registry, which holds the stacking order and decides which form is active.
 */
#include "platform/forms/form.h"

#include <algorithm>
#include <stdexcept>

#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;

namespace {

// Tab order: by tab index, then by control number where two share an index.
bool before_in_tab_order(const Control* a, const Control* b) {
  // Control numbers are unique within a form, so no two controls tie. The strict comparisons in
  // next_in_tab_order rely on this: of two controls with tab index 3, number 5 comes before number
  // 9 and neither is skipped.
  return std::pair(a->tab_index(), a->number()) < std::pair(b->tab_index(), b->number());
}

}  // namespace

// The definition is kept by reference and read again by raise, so it must outlive the form.
Form::Form(Registry& registry, const FormDefinition& definition)
    : registry_(registry), definition_(definition) {
  const FormRow& own = definition.form;
  const ControlRow self_row{0,        own.name,   Kind::kForm, own.caption, own.top,
                            own.left, own.height, own.width,   0,           own.extras};
  controls_.push_back(std::make_unique<Control>(*this, self_row, nullptr));
  for (const ControlRow& row : definition.controls) {
    // The form's own control is already in place, so the first row must be number 1, the next 2
    // and so on. Lookup by number indexes the vector directly and depends on it.
    if (row.number != control_count()) {
      throw std::logic_error("Form " + std::string(own.name) + ": control " +
                             std::string(row.name) + " is out of number order");
    }
    Control* parent = nullptr;
    if (!row.extras.parent.empty()) {
      // Only controls made so far can be found, so a container must have a lower number than what
      // it holds.
      parent = find(row.extras.parent);
      if (!parent) throw std::logic_error("No parent " + std::string(row.extras.parent));
    }
    controls_.push_back(std::make_unique<Control>(*this, row, parent));
  }
  // Until here raise returns at once, so no handler sees a form with part of its controls.
  constructing_ = false;
}

Control& Form::operator[](int number) const {
  if (number < 0 || number >= control_count()) {
    throw std::out_of_range("Form " + name() + " has no control number " + std::to_string(number));
  }
  return *controls_[static_cast<std::size_t>(number)];
}

Control* Form::find(std::string_view control_name) const {
  for (const auto& control : controls_) {
    if (equal_ignoring_case(control->name(), control_name)) return control.get();
  }
  return nullptr;
}

Control& Form::operator[](std::string_view control_name) const {
  Control* control = find(control_name);
  if (!control) {
    throw std::out_of_range("Form " + name() + " has no control " + std::string(control_name));
  }
  return *control;
}

Form& Form::other(std::string_view form_name) const { return registry_.form(form_name); }

Rect Form::client_rect() const {
  // The frame takes one cell on each side: a form 20 high and 50 wide at top 2, left 5 has a
  // client area 18 by 48 at 3, 6.
  const Rect& outer = rect();
  return {outer.top + 1, outer.left + 1, outer.height - 2, outer.width - 2};
}

bool Form::active() const { return registry_.active_form() == this; }

void Form::show() {
  read_lists_again();
  visible_ = true;
  shown_count_ = registry_.count_show();
  hidden_while_loading_ = false;
  registry_.bring_to_front(*this);
  // The earlier focus is kept while its control can still take it; otherwise the first stop gets
  // it, or none if there are no stops.
  if (!focused_ || !focused_->can_focus()) focused_ = next_in_tab_order(nullptr, false);
  // Done here as well because set_focus does nothing for a control that already has the focus.
  if (focused_ && focused_->kind() == Kind::kTextBox) focused_->select_all();
}

void Form::read_lists_again() {
  for (const auto& control : controls_) control->read_again();
}

void Form::hide() {
  // Noted before the visibility test, since a form may be hidden by its load event before it was
  // ever shown.
  if (loading_) hidden_while_loading_ = true;
  if (!visible_) return;
  visible_ = false;
  for (const auto& control : controls_) {
    control->pressed_ = false;
    control->close_drop_down();
  }
  registry_.remove_from_z_order(*this);
}

void Form::set_focus(Control& control) {
  if (&control.form() != this || !control.can_focus() || focused_ == &control) return;
  // Keys and mouse hits look for an open drop-down only on the focused control, so one left open
  // elsewhere would be out of their reach.
  if (focused_) focused_->close_drop_down();
  focused_ = &control;
  // A text box that takes the focus offers its whole text to be typed over.
  if (control.kind() == Kind::kTextBox) control.select_all();
}

std::vector<Control*> Form::tab_stops() const {
  // Every control that can take the focus, but an option group is one stop, wherever its
  // selection stands now.
  const Control* group_stop = option_group_stop();
  std::vector<Control*> stops;
  for (const auto& control : controls_) {
    const bool stop =
        control->kind() == Kind::kOptionButton ? control.get() == group_stop : control->can_focus();
    if (stop) stops.push_back(control.get());
  }
  std::sort(stops.begin(), stops.end(), before_in_tab_order);
  return stops;
}

// `from` need not be a stop itself, as only its place in the order counts. With stops at tab
// indexes 1, 4 and 7, a label at 5 leads to 7 forwards and 4 backwards; going forwards from 7
// wraps to 1.
Control* Form::next_in_tab_order(const Control* from, bool backwards) const {
  const std::vector<Control*> stops = tab_stops();
  if (stops.empty()) return nullptr;
  if (!from) return backwards ? stops.back() : stops.front();
  if (backwards) {
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
      if (before_in_tab_order(*it, from)) return *it;
    }
    return stops.back();
  }
  for (Control* stop : stops) {
    if (before_in_tab_order(from, stop)) return stop;
  }
  return stops.front();
}

std::vector<Control*> Form::option_group() const {
  std::vector<Control*> group;
  for (const auto& control : controls_) {
    if (control->kind() == Kind::kOptionButton && control->can_focus()) {
      group.push_back(control.get());
    }
  }
  std::sort(group.begin(), group.end(), before_in_tab_order);
  return group;
}

const Control* Form::option_group_stop() const {
  const std::vector<Control*> group = option_group();
  if (group.empty()) return nullptr;
  const auto selected =
      std::find_if(group.begin(), group.end(), [](const Control* c) { return c->value() != 0; });
  return selected != group.end() ? *selected : group.front();
}

void Form::focus_next(bool backwards) {
  Control* next = next_in_tab_order(focused_, backwards);
  if (next) set_focus(*next);
}

// Among controls that share a letter, the first in tab order that can use it wins. A label ends
// the search and hands the focus to the stop after it, without activating that control.
void Form::trigger_access_key(char32_t letter) {
  letter = fold_case(letter);
  std::vector<Control*> candidates;
  for (const auto& control : controls_) {
    if (control->number() > 0 && control->access_key() == letter)
      candidates.push_back(control.get());
  }
  std::sort(candidates.begin(), candidates.end(), before_in_tab_order);
  for (Control* control : candidates) {
    if (control->kind() == Kind::kLabel) {
      if (Control* next = next_in_tab_order(control, false)) set_focus(*next);
      return;
    }
    // Passed over, so that a later control with the same letter can answer.
    if (!control->can_focus()) continue;
    set_focus(*control);
    control->activate();
    return;
  }
}

bool Form::has_access_key(char32_t letter) const {
  letter = fold_case(letter);
  // Skips the form's own control, which the constructor always puts first.
  return std::any_of(controls_.begin() + 1, controls_.end(),
                     [letter](const auto& control) { return control->access_key() == letter; });
}

Control* Form::control_at(int x, int y) const {
  // An open list may cover other controls, so it is tested before them.
  if (focused_ && focused_->dropped_down() && focused_->drop_rect().contains(x, y)) return focused_;
  // Higher numbers lie on top. A container has a lower number than its contents, so going
  // backwards finds the contents first.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control& control = **it;
    if (control.number() == 0 || !control.screen_rect().contains(x, y)) continue;
    // A control shows only inside its container's client area.
    bool shown = client_rect().contains(x, y);
    // Each container up the chain must show the cell inside its frame: one 10 wide at left 20
    // shows columns 21 to 28.
    for (const Control* up = control.parent(); shown && up; up = up->parent()) {
      const Rect outer = up->screen_rect();
      shown = Rect{outer.top + 1, outer.left + 1, outer.height - 2, outer.width - 2}.contains(x, y);
    }
    if (shown) return &control;
  }
  return nullptr;
}

// The first matching row runs and ends the search. A row with no control name belongs to the form
// itself.
void Form::raise(const Control& control, Event event) {
  if (constructing_) return;
  for (const HandlerRow& handler : definition_.handlers) {
    if (handler.event != event) continue;
    const bool for_form = handler.control.empty() && control.number() == 0;
    if (for_form ||
        (!handler.control.empty() && equal_ignoring_case(handler.control, control.name()))) {
      handler.handler(const_cast<Form&>(*this));
      return;
    }
  }
}

bool Form::handle_key(const InputEvent& event) {
  // An open drop-down takes every key first.
  if (focused_ && focused_->dropped_down() && focused_->handle_key(event)) return true;
  if (event.key == Key::kTab || event.key == Key::kBackTab) {
    focus_next(event.key == Key::kBackTab);
    return true;
  }
  // Taken even when no control has the letter, so the focused control does not receive it.
  if (event.key == Key::kChar && event.alt) {
    trigger_access_key(event.ch);
    return true;
  }
  // Asked before letters and arrows get their shared meaning, so a control that uses them itself
  // keeps them.
  if (focused_ && focused_->handle_key(event)) return true;
  if (!focused_) return false;
  const Kind kind = focused_->kind();
  const bool simple = kind == Kind::kCommandButton || kind == Kind::kCheckBox ||
                      kind == Kind::kOptionButton || kind == Kind::kPictureBox;
  if (!simple) return false;
  // On buttons and check boxes a plain letter is the access key, and arrows move the focus.
  if (event.key == Key::kChar && !event.ctrl && event.ch > U' ') {
    trigger_access_key(event.ch);
  } else if (event.key == Key::kDown || event.key == Key::kRight) {
    focus_next(false);
  } else if (event.key == Key::kUp || event.key == Key::kLeft) {
    focus_next(true);
  } else {
    return false;
  }
  return true;
}

void Form::handle_paste(std::string_view text) {
  if (focused_ && focused_->kind() == Kind::kTextBox) {
    focused_->paste(text);
    return;
  }
  // Empties the pasted text on leaving, also when the handler throws, as it does when ending the
  // program.
  struct Forget {
    std::string& text;
    ~Forget() { text.clear(); }
  } forget{pasted_};
  pasted_ = text;
  raise(self(), Event::kPaste);
}

}  // namespace ravlo::forms
