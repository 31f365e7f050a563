// What the forms need from the program around them: input, and showing their state.
#pragma once

#include <string>

#include "platform/screen/input.h"

namespace ravlo::forms {

class Host {
 public:
  virtual ~Host() = default;
  // Shows the current state of the forms, then waits for the next input event.
  virtual screen::InputEvent next_input() = 0;
  // Shows the current state now (used when the desktop changes).
  virtual void repaint() = 0;
  virtual void beep() = 0;
};

// Thrown by Registry::end_program; caught by the event loop, which then ends with `status`.
// Deliberately not a std::exception, so handlers that trap errors never swallow it.
struct ProgramEnd {
  int status = 0;
  std::string farewell;  // a line for standard error once the terminal is given back
};

// Thrown out of Host::next_input when no further input can ever arrive (the terminal hung
// up, a test's script ended); the event loop ends quietly with it.
struct InputClosed {};

}  // namespace ravlo::forms
