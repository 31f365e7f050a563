/*
 * Runs the application on a worker thread while the test thread plays the user. The constructor
 * builds the file system, then the app on the headless back end; forms must be defined before
 * start() launches the thread. Each input goes through send(), which pushes one event and waits
 * until the program is idle, so the screen queries that follow read a settled frame. Command lines
 * go to the recorder unless the options ask for the real interpreter.
 */
#include "tests/support/ui.h"

#include <gtest/gtest.h>

#include "platform/forms/text.h"

namespace ravlo::testing {

using screen::InputEvent;
using screen::MouseAction;

void RecordingRunner::attach(dos::FileSystem& files, dos::Console& console) {
  inner_ = std::make_unique<dos::Interpreter>(files, console, std::map<std::string, std::string>{});
}

void RecordingRunner::run(std::string_view command) {
  // The check comes before the recording, so a command that is too long throws and never shows up
  // in the list; one of exactly the limit's length passes.
  if (command.size() > limit_) throw dos::CommandTooLong(command.size(), limit_);
  commands.emplace_back(command);
  const std::vector<std::string> words = dos::split_command(command);
  if (words.empty() || !inner_) return;
  const std::string first = forms::upper_ascii(words.front());
  if (first != "DIR" && first != "DEL" && first != "CLS") return;
  // The hook changes only what the interpreter carries out; the recorded line stays as the program
  // sent it.
  inner_->run(before_builtin ? before_builtin(command) : std::string(command));
}

Ui::Ui(UiOptions options) {
  std::vector<dos::Drive> drives = std::move(options.drives);
  if (drives.empty()) {
    own_root_ = std::make_unique<TempDir>();
    drives.push_back({'C', own_root_->path(), ""});
  }
  // Both root_ and the default directory must be read before the drives are moved into the file
  // system.
  root_ = drives.front().host_root;
  const std::string current =
      options.current_directory.empty() ? drives.front().host_root : options.current_directory;
  files_ = std::make_unique<dos::FileSystem>(std::move(drives), current, options.mount_table);
  // This replaces the whole recorder, so the hook has to be set afterwards.
  recorder_ = RecordingRunner(options.command_limit);
  recorder_.before_builtin = std::move(options.before_builtin);
  app_ = std::make_unique<app::App>(backend_, *files_, std::move(options.environment),
                                    options.record_commands ? &recorder_ : nullptr);
  // The app serves as the interpreter's console, so this can only follow its construction.
  if (options.record_commands) recorder_.attach(*files_, *app_);
  app_->speak(options.screen_reader);
}

Ui::~Ui() {
  backend_.close();
  // Destroying a thread that is still joinable would terminate the process; it is not joinable if
  // start() was never called.
  if (thread_.joinable()) thread_.join();
}

const std::string& Ui::root() const { return root_; }

void Ui::start(std::string_view first_form) {
  // The thread may outlive the caller's buffer, so it gets its own copy of the name.
  const std::string name(first_form);
  thread_ = std::thread([this, name] {
    outcome_ = app_->run(name);
    // Set after the outcome is stored and before the back end is told, so whoever sees ended_ true
    // can read the outcome.
    ended_ = true;
    backend_.set_stopped();
  });
  settle();
}

void Ui::settle() {
  if (!backend_.wait_idle()) ADD_FAILURE() << "the program did not come back for input";
}

void Ui::send(const InputEvent& event) {
  // Input left over after the program ends is dropped, so a key sequence may run past the end.
  if (ended_) return;
  backend_.push(event);
  settle();
}

void Ui::key(screen::Key key) { send(InputEvent::key_press(key)); }

void Ui::keys(std::initializer_list<screen::Key> keys) {
  for (screen::Key k : keys) key(k);
}

void Ui::shift(screen::Key key) {
  InputEvent event = InputEvent::key_press(key);
  event.shift = true;
  send(event);
}

void Ui::type(std::string_view utf8_text) {
  for (char32_t c : forms::decode_utf8(utf8_text)) send(InputEvent::character(c));
}

// The cast keeps a negative char from being sign-extended into a huge code point.
void Ui::alt(char letter) { send(InputEvent::character(static_cast<unsigned char>(letter), true)); }

void Ui::paste(std::string_view text) { send(InputEvent::paste(std::string(text))); }

void Ui::click(int x, int y) {
  send(InputEvent::mouse(MouseAction::kPress, x, y));
  send(InputEvent::mouse(MouseAction::kRelease, x, y));
}

void Ui::double_click(int x, int y) {
  click(x, y);
  InputEvent second = InputEvent::mouse(MouseAction::kPress, x, y);
  second.double_click = true;
  send(second);
  send(InputEvent::mouse(MouseAction::kRelease, x, y));
}

void Ui::drag(int from_x, int from_y, int to_x, int to_y) {
  send(InputEvent::mouse(MouseAction::kPress, from_x, from_y));
  send(InputEvent::mouse(MouseAction::kMove, to_x, to_y));
  send(InputEvent::mouse(MouseAction::kRelease, to_x, to_y));
}

bool Ui::click_text(std::string_view text) {
  const auto [x, y] = find(text);
  if (x < 0) return false;
  click(x, y);
  return true;
}

std::string Ui::row(int y) const { return backend_.frame().cells.row_text(y); }

std::string Ui::screen_text() const {
  std::string text = backend_.text();
  if (!text.empty()) text.pop_back();
  return text;
}

screen::Cell Ui::cell(int x, int y) const { return backend_.frame().cells.at(x, y); }

bool Ui::shows(std::string_view text) const { return find(text).first >= 0; }

std::pair<int, int> Ui::find(std::string_view text) const {
  const screen::Frame frame = backend_.frame();
  const std::u32string wanted = forms::decode_utf8(text);
  for (int y = 0; y < screen::kRows; ++y) {
    std::u32string line;
    // One code point per cell makes the index in the line the column, even for box characters that
    // take several bytes in UTF-8. A match cannot span two rows.
    for (int x = 0; x < screen::kColumns; ++x) line += frame.cells.at(x, y).glyph;
    const std::size_t at = line.find(wanted);
    if (at != std::u32string::npos) return {static_cast<int>(at), y};
  }
  return {-1, -1};
}

std::string Ui::spoken() const {
  const screen::Frame frame = backend_.frame();
  return frame.words ? forms::encode_utf8(frame.words->text) : std::string();
}

}  // namespace ravlo::testing
