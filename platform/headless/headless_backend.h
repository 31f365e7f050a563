// The test back end: input from a script, the presented frame readable as text and colours.
// The program runs on its own thread; the test thread feeds input and waits until the
// program is idle again before it reads the screen.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/screen/backend.h"

namespace ravlo::headless {

class HeadlessBackend : public screen::Backend {
 public:
  // Test side.
  void push(const screen::InputEvent& event);
  // Events that arrive together, as in one read from a terminal.
  void push(const std::vector<screen::InputEvent>& events);
  void close();  // no more input: read_input answers with a hang-up from now on
  // Waits until the program waits for input with nothing queued, or has stopped reading.
  // Returns false after `timeout` (a program that never asks for input again).
  bool wait_idle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void set_stopped();           // the program thread has ended
  screen::Frame frame() const;  // the last frame presented
  std::string text() const;     // the last frame as 25 lines of text
  int presents() const;
  int suspends() const;
  int clears() const;
  int beeps() const;
  bool suspended() const;

  // Program side.
  void present(const screen::Frame& frame) override;
  screen::InputEvent read_input() override;
  bool input_waiting() override;
  void suspend() override;
  void resume() override;
  void clear() override;
  void beep() override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<screen::InputEvent> queue_;
  screen::Frame frame_;
  bool closed_ = false;
  bool waiting_ = false;
  bool stopped_ = false;
  bool suspended_ = false;
  int presents_ = 0;
  int suspends_ = 0;
  int clears_ = 0;
  int beeps_ = 0;
};

}  // namespace ravlo::headless
