// What a screen reader says of the forms: each control's name, role, state and position, as
// GUI screen readers say them, each kind's worked out in the unit of its kind (kind.h).
#pragma once

#include <string>
#include <vector>

namespace ravlo::forms {

class Control;
class Form;
class Registry;

// A control as a screen reader names it. An empty part is not said.
struct Description {
  std::string name;      // "Options", "Make Monsters shoot Fast"
  std::string role;      // "button", "check box"
  std::string state;     // "not checked", a list's "E2M5: Command Center", "150 per cent"
  std::string position;  // "4 of 8": among the form's stops, in the option group, a list's rows
  // The parts said in this order, joined by ", ".
  std::string said() const;
  friend bool operator==(const Description&, const Description&) = default;
};

Description describe(const Control& control);

// What a form says when it comes to the front: its caption and role ("Options dialog"), its
// own text where it has some (a message box's message), then its focused control.
std::string introduce(const Form& form);

// The labels of a picture box that hold items ("Slot 2", a WAD slot), with their names and
// their captions as said, in their order on the screen; empty for any other control.
struct Item {
  const Control* label;
  std::string name;
  std::string caption;
};
std::vector<Item> items_of(const Control& picture_box);

// Two pieces of speech as one: a full stop between them unless the first ends in a mark.
std::string sentence(const std::string& first, const std::string& second);

}  // namespace ravlo::forms
