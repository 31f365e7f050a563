// Drives the real forms through the headless back end, as a user would: keys and mouse in,
// the screen read back as text and colours.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/forms/registry.h"
#include "platform/headless/headless_backend.h"
#include "platform/screen/input.h"
#include "tests/support/temp_dir.h"

namespace ravlo::testing {

// Records every command line. DIR, DEL and CLS are also carried out by a real built-in
// interpreter, so that the program's own listings work; nothing else is run.
class RecordingRunner : public dos::CommandRunner {
 public:
  explicit RecordingRunner(std::size_t limit = dos::Interpreter::kComspecLimit) : limit_(limit) {}
  void attach(dos::FileSystem& files, dos::Console& console);
  void run(std::string_view command) override;
  std::size_t limit() const override { return limit_; }
  std::string output_error() const override { return inner_ ? inner_->output_error() : ""; }
  bool names_files_exactly() const override { return true; }
  std::vector<std::string> commands;
  // Called with each DIR, DEL or CLS before it is carried out; returns the command to carry
  // out instead (a fault a test puts between the program and the interpreter).
  std::function<std::string(std::string_view)> before_builtin;

 private:
  std::size_t limit_;
  std::unique_ptr<dos::Interpreter> inner_;
};

struct UiOptions {
  // The drive table; empty: C: is a fresh temporary directory.
  std::vector<dos::Drive> drives;
  // Host path of the current directory; empty: the root of the first drive.
  std::string current_directory;
  // A mount table (mountinfo format) whose volumes follow the drives; empty: none.
  std::string mount_table;
  // true: a RecordingRunner; false: the real interpreter with `environment`.
  bool record_commands = true;
  std::size_t command_limit = dos::Interpreter::kComspecLimit;
  std::map<std::string, std::string> environment;
  // record_commands only: see RecordingRunner::before_builtin.
  std::function<std::string(std::string_view)> before_builtin;
  // The screen-reader mode: every frame also carries the words the forms say.
  bool screen_reader = false;
};

class Ui {
 public:
  explicit Ui(UiOptions options = {});
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // Before start: the forms to run. The registry may be read between inputs.
  forms::Registry& registry() { return app_->registry(); }
  forms::Form& form(std::string_view name) { return registry().form(name); }
  void define(const forms::FormDefinition& definition) { registry().define(definition); }
  // Runs the program on its own thread from `first_form`, and waits until it is idle.
  void start(std::string_view first_form);

  // Input. Each call waits until the program is idle again (or has ended).
  void send(const screen::InputEvent& event);
  void key(screen::Key key);
  void keys(std::initializer_list<screen::Key> keys);
  void shift(screen::Key key);  // the key with Shift held
  void type(std::string_view utf8_text);
  void alt(char letter);
  void paste(std::string_view text);  // a bracketed paste
  void click(int x, int y);
  void double_click(int x, int y);
  void drag(int from_x, int from_y, int to_x, int to_y);
  // Clicks the first cell of the first place where `text` stands on the screen; false if
  // it is not shown.
  bool click_text(std::string_view text);

  // The screen.
  std::string row(int y) const;
  std::string screen_text() const;  // 25 lines joined with '\n'
  screen::Cell cell(int x, int y) const;
  bool shows(std::string_view text) const;
  // Column and row of the first place where `text` stands; {-1, -1} when nowhere.
  std::pair<int, int> find(std::string_view text) const;
  // The screen-reader mode's words in the last frame (UTF-8); empty when it has none.
  std::string spoken() const;

  // The outcome.
  bool ended() const { return ended_; }
  int status() const { return outcome_.status; }
  const std::string& error() const { return outcome_.error; }
  // Commands the program ran (record_commands only).
  const std::vector<std::string>& commands() const { return recorder_.commands; }

  headless::HeadlessBackend& backend() { return backend_; }
  dos::FileSystem& files() { return *files_; }
  const std::string& root() const;  // host path of drive C: when the Ui made it

 private:
  void settle();

  std::unique_ptr<TempDir> own_root_;
  std::unique_ptr<dos::FileSystem> files_;
  headless::HeadlessBackend backend_;
  RecordingRunner recorder_;
  std::unique_ptr<app::App> app_;
  std::thread thread_;
  app::Outcome outcome_;
  std::atomic<bool> ended_ = false;
  std::string root_;
};

}  // namespace ravlo::testing
