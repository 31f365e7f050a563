// The program around the forms: the event loop over a back end, the renderer between them,
// and the console that child programs borrow.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/forms/host.h"
#include "platform/forms/registry.h"
#include "platform/screen/backend.h"

namespace ravlo::app {

struct Outcome {
  int status = 0;
  std::string error;  // the message of an error that no handler trapped (status 1)
  // A line the program leaves on standard error as it ends.
  std::string farewell = {};
};

class App : public forms::Host, public dos::Console {
 public:
  // `runner` replaces the interpreter (tests); without it commands run through a
  // dos::Interpreter built on `environment`.
  App(screen::Backend& backend, dos::FileSystem& files,
      std::map<std::string, std::string> environment, dos::CommandRunner* runner = nullptr);
  ~App() override;

  forms::Registry& registry() { return *registry_; }
  dos::CommandRunner& interpreter() { return *runner_; }

  // Loads `first_form` (its load event starts the program) and dispatches input until the
  // program ends, the input closes, or an untrapped error arrives.
  Outcome run(std::string_view first_form);

  // forms::Host
  screen::InputEvent next_input() override;
  void repaint() override;
  void beep() override;
  // dos::Console
  void hand_over() override;
  void take_back() override;
  void clear_screen() override;

 private:
  screen::Backend& backend_;
  std::unique_ptr<dos::Interpreter> own_interpreter_;
  dos::CommandRunner* runner_;
  std::unique_ptr<forms::Registry> registry_;
  void present_if_due();

  bool handed_over_ = false;  // a child program has the terminal
  bool frame_due_ = true;     // the forms changed since the screen was last drawn
};

}  // namespace ravlo::app
