// The program around the forms: the event loop over a back end, the renderer between them,
// and the console that child programs borrow.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app/dos_files.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/forms/host.h"
#include "platform/forms/narrator.h"
#include "platform/forms/registry.h"
#include "platform/screen/backend.h"

namespace ravlo::app {

struct Outcome {
  int status = 0;
  std::string error;  // the message of an error that no handler trapped (status 1)
};

class App : public forms::Host, public dos::Console {
 public:
  // `runner` replaces the interpreter (tests); without it commands run through a
  // dos::Interpreter built on `environment`.
  App(screen::Backend& backend, dos::FileSystem& files,
      std::map<std::string, std::string> environment, dos::CommandRunner* runner = nullptr);
  ~App() override;

  forms::Registry& registry() { return *registry_; }
  // The screen-reader mode: every frame also carries the words the forms say now, which the
  // back end shows in place of the cells.
  void speak(bool on) { narrator_ = on ? std::make_unique<forms::Narrator>() : nullptr; }
  dos::CommandRunner& interpreter() { return *runner_; }
  dos::FileSystem& files() { return files_.dos(); }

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
  DosFiles files_;
  std::unique_ptr<dos::Interpreter> own_interpreter_;
  dos::CommandRunner* runner_;
  std::unique_ptr<forms::Registry> registry_;
  std::unique_ptr<forms::Narrator> narrator_;  // in the screen-reader mode
  void present_if_due();
  // Takes the terminal back from a child program that has ended, if it is not ours yet.
  void reclaim_terminal();

  bool handed_over_ = false;  // a child program has the terminal
  bool lent_out_ = false;     // the terminal is in the child's modes, taken back when needed
  bool frame_due_ = true;     // the forms changed since the screen was last drawn
};

// The App whose forms these are, for handlers that run commands or use the file system
// beyond what its lists show. The registry must be one an App made.
App& app_of(const forms::Registry& registry);
inline dos::FileSystem& files_of(const forms::Registry& registry) {
  return app_of(registry).files();
}
inline dos::CommandRunner& interpreter_of(const forms::Registry& registry) {
  return app_of(registry).interpreter();
}

}  // namespace ravlo::app
