// Lending the terminal to a child program: nothing is drawn that nobody sees, and the
// terminal is taken back only when the program needs it again.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/forms/form.h"
#include "platform/forms/layout.h"
#include "platform/forms/registry.h"
#include "platform/screen/backend.h"
#include "tests/support/ui.h"

namespace ravlo::app {
namespace {

using screen::InputEvent;

// A back end that logs what the program asks of it.
class LoggingBackend : public screen::Backend {
 public:
  explicit LoggingBackend(bool hides) : hides_(hides) {}
  std::vector<std::string> log;
  std::deque<InputEvent> input;

  void present(const screen::Frame& frame) override {
    const bool black = frame.cells.at(0, 0).glyph == U'\u2588' && frame.cells.at(0, 0).fg == 0;
    log.push_back(black ? "black" : "frame");
  }
  InputEvent read_input() override {
    if (input.empty()) {
      InputEvent end;
      end.type = InputEvent::Type::kHangUp;
      return end;
    }
    const InputEvent event = input.front();
    input.pop_front();
    return event;
  }
  bool input_waiting() override { return false; }  // keys come one at a time
  void suspend() override { log.push_back("suspend"); }
  void resume() override { log.push_back("resume"); }
  void clear() override { log.push_back("clear"); }
  void beep() override {}
  bool leaving_hides_screen() const override { return hides_; }

 private:
  bool hides_;
};

// Runs every command as a child program that has the terminal.
class ChildRunner : public dos::CommandRunner {
 public:
  ChildRunner(LoggingBackend& backend) : backend_(backend) {}
  dos::Console* console = nullptr;
  void run(std::string_view command) override {
    console->hand_over();
    backend_.log.push_back("child " + std::string(command));
    console->take_back();
  }
  std::size_t limit() const override { return 124; }

 private:
  LoggingBackend& backend_;
};

// A form whose "Run" runs the game as the main window does (screen hidden, desktop black,
// the game, the end), whose "Setup" runs a program and shows the screen again, and whose
// "Twice" runs two programs in a row.
void run_clicked(forms::Form& self) {
  forms::Registry& registry = self.registry();
  registry.screen_hide();
  registry.set_desktop_fill(219);
  registry.set_desktop_background(0);
  registry.set_desktop_foreground(0);
  app::interpreter_of(registry).run("GAME");
  registry.end_program(0);
}
void setup_clicked(forms::Form& self) {
  self.registry().screen_hide();
  app::interpreter_of(self.registry()).run("SETUP");
  self.registry().screen_show();
}
void twice_clicked(forms::Form& self) {
  app::interpreter_of(self.registry()).run("ONE");
  app::interpreter_of(self.registry()).run("TWO");
}

const forms::FormDefinition& test_form() {
  static const forms::FormDefinition definition{
      {"MAIN", "Main", 5, 10, 10, 40},
      {
          {1, "run", forms::Kind::kCommandButton, "&Run", 1, 1, 3, 10, 0},
          {2, "setup", forms::Kind::kCommandButton, "&Setup", 1, 12, 3, 10, 1},
          {3, "twice", forms::Kind::kCommandButton, "&Twice", 1, 24, 3, 10, 2},
      },
      {
          {"run", forms::Event::kClick, run_clicked},
          {"setup", forms::Event::kClick, setup_clicked},
          {"twice", forms::Event::kClick, twice_clicked},
      }};
  return definition;
}

std::vector<std::string> session(bool hides, char button, int* status = nullptr) {
  testing::TempDir root;
  dos::FileSystem files({{'C', root.path(), ""}}, root.path());
  LoggingBackend backend(hides);
  ChildRunner runner(backend);
  App app(backend, files, {}, &runner);
  runner.console = &app;
  app.registry().define(test_form());
  backend.input.push_back(InputEvent::character(static_cast<char32_t>(button), true));
  const Outcome outcome = app.run("MAIN");
  if (status) *status = outcome.status;
  return backend.log;
}

using Log = std::vector<std::string>;

TEST(HandOver, TheGameRunsWithoutAPaintNobodySees) {
  // The terminal's own screen comes back for the game: the black desktop is never drawn,
  // and after the game nothing is taken back or drawn before the end.
  int status = -1;
  EXPECT_EQ(session(true, 'r', &status), (Log{"frame", "suspend", "child GAME"}));
  EXPECT_EQ(status, 0);
  // A terminal that keeps the picture for the child shows the black desktop while the game
  // runs; after it, what the game left stays.
  EXPECT_EQ(session(false, 'r'), (Log{"frame", "black", "suspend", "child GAME"}));
}

TEST(HandOver, TheTerminalIsTakenBackWhenTheProgramGoesOn) {
  // After the setup program the screen is drawn once, with the forms back.
  EXPECT_EQ(session(true, 's'), (Log{"frame", "suspend", "child SETUP", "resume", "frame"}));
  // Two programs in a row: the terminal is lent once and taken back once.
  EXPECT_EQ(session(true, 't'),
            (Log{"frame", "suspend", "child ONE", "child TWO", "resume", "frame"}));
}

}  // namespace
}  // namespace ravlo::app
