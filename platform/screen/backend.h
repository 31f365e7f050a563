// A back end moves cells out and input in; it knows nothing of forms.
#pragma once

#include "platform/screen/cells.h"
#include "platform/screen/input.h"

namespace ravlo::screen {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows a frame, sending only what differs from what is on the screen now.
  virtual void present(const Frame& frame) = 0;
  // Waits for the next input event.
  virtual InputEvent read_input() = 0;
  // True when read_input has an event without waiting: input that already arrived. A burst
  // of keys is then handled whole before the next frame is drawn.
  virtual bool input_waiting() = 0;
  // Hands the terminal to a child program without clearing it, and takes it back.
  // After resume the next present redraws every cell.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // True when the terminal shows a screen of its own once it is lent out or left (its
  // alternate screen is left): what is drawn just before is then never seen.
  virtual bool leaving_hides_screen() const { return false; }
  // Clears the whole terminal (the CLS command).
  virtual void clear() = 0;
  virtual void beep() = 0;
};

}  // namespace ravlo::screen
