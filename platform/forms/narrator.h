// The screen-reader mode's speech: what the forms say after each change, one short utterance
// that a screen reader reads and a braille display shows.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/description.h"

namespace ravlo::forms {

// What is said now, and the character of it the cursor stands on.
struct Utterance {
  std::string words;         // UTF-8
  int caret = 0;             // in characters of `words`
  bool caret_shown = false;  // a text box's caret, which is shown
  friend bool operator==(const Utterance&, const Utterance&) = default;
};

// Follows the forms from frame to frame and says what changed, in the order GUI screen
// readers use: a form that comes to the front by its caption, its text and its focused
// control; the focus on another control by all of that control (name, role, state,
// position); a change of the focused control by what changed of it ("checked"); a slot that
// another control filled by its name and new caption ("Slot 2, BRAVO.WAD"). A focused text
// box is said whole after every change, with the cursor on its caret, so that typing in it
// reads to a screen reader as typing does on a command line.
class Narrator {
 public:
  // The words for the forms as they are now: new ones where they changed since the last
  // call, else the last ones again. None while the screen is lent to another program.
  const Utterance& follow(const Registry& registry);

 private:
  Utterance line_;
  bool away_ = true;  // nothing said yet, or the screen was lent out since
  const Form* form_ = nullptr;
  unsigned long shown_count_ = 0;
  unsigned long screen_returns_ = 0;
  const Control* control_ = nullptr;
  Description said_;
  std::vector<Item> slots_;  // the item labels of the form, as last seen
};

}  // namespace ravlo::forms
