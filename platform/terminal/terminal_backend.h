// The terminal back end: cells out through our own writer in the terminal's terminfo
// strings, keys and mouse in from the tty. The terminal's description is read from its
// terminfo entry (terminfo.h), with no terminal library; the terminal's modes are set and
// restored here, with termios.
#pragma once

#include <memory>

#include "platform/screen/backend.h"

namespace ravlo::terminal {

class TerminalBackend : public screen::Backend {
 public:
  // Takes over the terminal on standard input and output; raises std::runtime_error when
  // they are not a terminal. The terminal is restored by the destructor and by every signal
  // that ends the program; a stop gives it back and a continue takes it again. `words`: the
  // screen-reader mode, in which a frame shows its words alone, on a terminal of any size.
  explicit TerminalBackend(bool words = false);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const screen::Frame& frame) override;
  screen::InputEvent read_input() override;
  bool input_waiting() override;
  void suspend() override;
  void resume() override;
  bool leaving_hides_screen() const override;
  void clear() override;
  void beep() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ravlo::terminal
