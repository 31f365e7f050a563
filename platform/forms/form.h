// A form: a fixed window holding its controls in number order (the form itself is 0).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/layout.h"

namespace ravlo::forms {

class Registry;

class Form {
 public:
  Form(Registry& registry, const FormDefinition& definition);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Registry& registry() const { return registry_; }
  const std::string& name() const { return self().name(); }
  // Controls by number (0 is the form) and by name, without regard to case. An unknown
  // name or number raises std::out_of_range.
  Control& operator[](int number) const;
  Control& operator[](std::string_view name) const;
  Control* find(std::string_view name) const;
  int control_count() const { return static_cast<int>(controls_.size()); }
  // Another form of the registry, loaded on first touch.
  Form& other(std::string_view form_name) const;

  Control& self() const { return *controls_.front(); }  // control 0: caption, colours, glyph
  const Rect& rect() const { return self().rect(); }    // in screen cells
  Rect client_rect() const;                             // in screen cells

  bool visible() const { return visible_; }
  // Counts the times the form was shown, among all forms: a form shown again, or another
  // one in its place, has a new count.
  unsigned long shown_count() const { return shown_count_; }
  bool active() const;  // on top and taking input
  void show();          // on top, active, not modal: returns at once
  void hide();          // off the screen, with all its state
  // Its directory and file lists read their directory again before they are next drawn or
  // read, so that they show it as it is now (done by show, and after a child program ran).
  void read_lists_again();

  Control* focused() const { return focused_; }
  void set_focus(Control& control);
  void focus_next(bool backwards);
  // The control that would take the focus after `from` in tab order (wrapping); nullptr if
  // none can.
  Control* next_in_tab_order(const Control* from, bool backwards) const;
  // Every control the focus stops at, in tab order; an option group is one stop.
  std::vector<Control*> tab_stops() const;
  // The option buttons that can take the focus, in tab order: the form's one option group.
  std::vector<Control*> option_group() const;
  // The one button that stands for the option group in the tab order: the selected one, or
  // the group's first when none of them is selected. nullptr when the group is empty.
  const Control* option_group_stop() const;
  void trigger_access_key(char32_t letter);
  bool has_access_key(char32_t letter) const;  // any control's, in either case
  Control* control_at(int x, int y) const;     // the topmost control under a screen cell

  // Runs the handler of `control` for `event`, if the form has one.
  void raise(const Control& control, Event event);
  // False when neither the form nor any of its controls takes the key.
  bool handle_key(const screen::InputEvent& event);
  // A paste: typed text in a focused text box, else the form's paste event.
  void handle_paste(std::string_view text);
  // The text of the paste being handled; empty outside the paste event.
  const std::string& pasted() const { return pasted_; }

 private:
  friend class Registry;
  Registry& registry_;
  const FormDefinition& definition_;
  std::vector<std::unique_ptr<Control>> controls_;
  Control* focused_ = nullptr;
  std::string pasted_;
  bool visible_ = false;
  unsigned long shown_count_ = 0;
  bool constructing_ = true;           // no events while the controls are being made
  bool loading_ = false;               // the load event is running
  bool hidden_while_loading_ = false;  // the load event hid the form: do not show it after
};

}  // namespace ravlo::forms
