#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/signals/signals.h"
#include "platform/terminal/cell_style.h"
#include "platform/terminal/cell_writer.h"
#include "platform/terminal/colour_probe.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/locale.h"
#include "platform/terminal/private_modes.h"
#include "platform/terminal/terminfo.h"

namespace ravlo::terminal {

using screen::InputEvent;

namespace {

// How long a lone Escape waits for the rest of an Alt+key, and how long a started control
// sequence waits for its rest (a slow link may split it) before it is given up.
constexpr int kEscapeWaitMs = 40;
constexpr int kSequenceWaitMs = 500;
// How long a terminal's reply, once begun, may take to come whole over a slow link that
// splits it; how long after a question its answer is awaited (a lone Escape may then be
// its first byte); and the pause that no terminal makes inside a paste, after which a paste
// whose end has not come ends.
constexpr std::chrono::milliseconds kReplyWait{2000};
constexpr std::chrono::seconds kAnswerDue{10};
constexpr int kPastePauseMs = 3000;
// How long after the colour questions a hand-over waits for the answers still to come.
constexpr std::chrono::milliseconds kAnswerWait{500};
// How long the terminal is given to act on a request for a size (to grow, or to be given its
// size back on the way out), and how long after the request to grow a change of size is still
// taken for the answer (else only the size asked for is).
constexpr std::chrono::milliseconds kResizeWait{200};
constexpr std::chrono::seconds kResizeAnswerTime{1};
// What poll reports when a read of the terminal would not wait: input, or its end.
constexpr short kReadable = POLLIN | POLLHUP | POLLERR | POLLNVAL;

using signals::write_all;

void restore_at_exit() { signals::restore_terminal(); }

// The fewest rows that show a view of the screen: every window fits in one row less.
constexpr int kLeastRows = screen::kRows - 1;

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  bool holds_view() const { return columns >= screen::kColumns && rows >= kLeastRows; }
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The window operation that asks the terminal for `size`.
std::string size_request(const TerminalSize& size) {
  return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.columns) + "t";
}

// The size the terminal reports; where it reports none, its description's. LINES and
// COLUMNS are never asked: they say what some terminal was when they were set.
TerminalSize query_size(const TerminalDescription& description) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    return {ws.ws_col, ws.ws_row};
  }
  return {description.number("cols"), description.number("lines")};
}

// Ravlo's modes of the terminal: each byte as it is typed, unechoed, untranslated (a
// carriage return stays one), no flow control and no signal keys (Ctrl+C, Ctrl+Z and the
// rest are keys); output without the newline translation; all eight bits. The interrupt
// keys do not flush what was typed before them.
termios own_modes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  modes.c_lflag |= NOFLSH;
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// What puts the terminal into the state the writer expects, on its own screen: the
// line-drawing set ready, no insert mode, wrapping at the margin as terminfo says, the
// cursor keys in their normal mode, all eight bits of a key (the meta mode), all
// attributes off; the scrolling region the whole screen when `rows` is known.
std::string entering(const TerminalDescription& description, int rows) {
  std::string bytes = description.string("enacs") + description.string("smcup");
  if (rows > 0) bytes += fill_capability(description.string("csr"), 0, rows - 1);
  for (const char* name : {"sgr0", "rmir", "smam", "rmkx", "smm"}) {
    bytes += description.string(name);
  }
  return bytes;
}

// Back to the main screen: where there is no screen of our own to leave, the cursor goes to
// the bottom line first (when `rows` is known), so that what follows starts below the
// picture.
std::string leaving(const TerminalDescription& description, int rows) {
  std::string bytes;
  if (rows > 0) bytes += fill_capability(description.string("cup"), rows - 1, 0);
  bytes += description.string("rmcup");
  bytes += '\r';
  bytes += description.string("rmkx");
  return bytes;
}

}  // namespace

struct TerminalBackend::State {
  bool taken = false;  // the terminal is in our modes, or lent out from them
  int wake_read_fd = -1;
  int wake_write_fd = -1;
  bool utf8 = false;
  TerminalDescription description;
  // The mouse, bracketed paste and xterm's Alt, as far as the terminal takes them: on while
  // Ravlo has the terminal, off on every way out.
  PrivateModes modes;
  std::optional<CellWriter> writer;  // once the terminal is set up
  InputDecoder decoder;
  DoubleClickDetector clicks;
  bool catching_signals = false;  // this back end put the signal handlers in place
  bool hung_up = false;
  bool suspended = false;
  bool too_small = false;
  bool words = false;  // frames are shown by their words (the screen-reader mode)
  TerminalSize size;
  // A window grown at Ravlo's request, given back on every way out: its size before, the size
  // asked for, and the size the terminal gave once it has answered. A size changed after that
  // is the user's own, and is left as it is.
  struct Growth {
    TerminalSize before;
    TerminalSize asked;
    std::chrono::steady_clock::time_point asked_at;
    std::optional<TerminalSize> granted;
  };
  std::optional<Growth> growth;
  screen::Frame last;  // the last frame the program presented
  bool have_last = false;

  // Into our modes and onto our own screen, and back.
  void enter();
  void leave();
  // Reads the terminal's size again. With `may_ask`, a terminal that cannot show even the
  // 24-row view is asked to grow to the whole screen.
  void check_size(bool may_ask);
  void follow_growth(const TerminalSize& now);
  void forget_growth();
  void show_too_small_notice();
  // The set-up strings that wait for a frame go ahead of it in the writer's own output,
  // which is then sent as it is: a frame is not copied once more behind them.
  void pass_held();
  void draw(const screen::Frame& frame);
  // Sends what the writer has made.
  void flush();
  // Writes `bytes`, after the set-up strings that wait for them, in one write.
  void send(std::string_view bytes);
  // Empties the wake pipe; true when a handler asked for a redraw.
  bool drain_wake();
  // Waits for input or a wake-up; false when `timeout_ms` passed with neither. `redraw`: the
  // terminal was taken again after a stop, and shows nothing of ours.
  bool wait_readable(int timeout_ms, bool& input_ready, bool& resized, bool& redraw);
  // Takes what the terminal has sent into the decoder; notes a hang-up.
  void read_terminal();
  // Acts on the terminal's replies to the colour questions: where it keeps a direct colour,
  // the screen is drawn again in it.
  void take_replies();
  // Before the terminal is lent out: the answers to the colour questions, where they may
  // still be on their way, are read first. Come later, a terminal in its own modes would
  // echo them onto its screen, and the program it is lent to would read them as input.
  void await_answers();
  void shut_down();

  ColourChoice colours;
  DirectColourProbe probe;
  bool asked = false;  // the colour questions have been sent
  std::chrono::steady_clock::time_point asked_at;
  std::optional<std::chrono::steady_clock::time_point> reply_held_since;
  std::chrono::steady_clock::time_point answer_due_until;
  // A question was sent: its answer is awaited until it comes or for kAnswerDue.
  void asked_now();
  // How long to wait for what the decoder holds; -1: for the next byte, however long.
  int input_wait();
  // Notes, before a wait, that the bytes that come after it were not sent with those before.
  void note_wait();
  bool lending = false;         // the terminal is about to be lent out: nothing more is drawn
  std::string unknown_colours;  // a RAVLO_COLORS that names no depth, told at the end
  std::string stand_in_notice;  // the entry that stood in for the terminal's, told at the end
  std::string held;             // set-up strings that go out with the next bytes sent
  termios original{};           // the terminal's modes as they were found
  termios own{};
};

// Default-initialised, not value-initialised as make_unique would: every member has its
// own initial value, and zeroing all of it first (the writer's room among it) would touch
// some 50 KB of fresh memory for nothing before the first frame.
TerminalBackend::TerminalBackend(bool words) : state_(new State) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("Ravlo needs a terminal on its standard input and output");
  }
  State& s = *state_;
  s.words = words;

  s.utf8 = locale_takes_utf8();
  const char* term = std::getenv("TERM");
  s.modes = PrivateModes::for_terminal(term ? term : "");

  // Nothing is sent and no mode is changed before the terminal is known to be usable.
  LoadedDescription loaded = load_terminal_description();
  s.description = std::move(loaded.description);
  s.stand_in_notice = std::move(loaded.stand_in_notice);
  for (const TerminalDescription::Value& value : s.description.values()) {
    s.modes.note_sent(value.text);
  }

  // Never blocking, and closed in the game: made so in one call.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    s.shut_down();
    throw std::runtime_error("cannot create the resize pipe");
  }
  s.wake_read_fd = pipe_fds[0];
  s.wake_write_fd = pipe_fds[1];

  if (!signals::catch_signals(s.wake_write_fd)) {
    s.shut_down();
    throw std::runtime_error("the terminal is already in use");
  }
  s.catching_signals = true;

  // The cells are written by our own writer, in the terminal's own strings.
  Capabilities capabilities = Capabilities::from_description(s.description);
  const int terminfo_colours = capabilities.colours;
  s.colours = colour_depth(std::getenv("RAVLO_COLORS"), std::getenv("NO_COLOR"),
                           std::getenv("COLORTERM"), capabilities.direct_colour, terminfo_colours);
  if (s.colours.unknown_request) {
    // Shown as text only, and short: the variable may hold anything.
    for (const char c : std::string_view(std::getenv("RAVLO_COLORS")).substr(0, 40)) {
      s.unknown_colours += c >= 0x20 && c < 0x7F ? c : '?';
    }
  }
  capabilities.colours = s.colours.depth;
  if (terminfo_colours >= kDirectColour && capabilities.colours <= 16) {
    // A direct-colour terminfo's setaf takes colour values, not the sixteen's numbers.
    capabilities.foreground.clear();
    capabilities.background.clear();
  }
  // What a signal needs to give the terminal back and, after a stop, to take it again.
  const std::string restore = s.modes.off() + capabilities.drawing_off +
                              capabilities.default_colours + capabilities.normal +
                              capabilities.show_cursor;
  s.writer.emplace(std::move(capabilities), s.utf8);
  const std::string leave = s.description.string("rmcup");
  const std::string enter = s.description.string("smcup") + s.modes.on();
  tcgetattr(STDIN_FILENO, &s.original);
  s.own = own_modes(s.original);
  signals::Screen screen{.own = s.own, .restore = restore, .leave = leave, .enter = enter};
  static const bool registered = std::atexit(restore_at_exit) == 0;
  (void)registered;

  s.size = query_size(s.description);
  s.writer->resize(s.size.columns, s.size.rows);
  signals::terminal_taken(screen);
  s.enter();
  s.check_size(true);
}

TerminalBackend::~TerminalBackend() {
  State& s = *state_;
  s.shut_down();
  if (!s.unknown_colours.empty()) {
    // Told when the terminal is back, where it stays to be read.
    const std::string notice = "ravlo: RAVLO_COLORS=\"" + s.unknown_colours +
                               "\" is not truecolor, 24bit, 256, 16, 8 or mono; the "
                               "terminal's own colours were used\n";
    write_all(STDERR_FILENO, notice.data(), notice.size());
  }
  if (!s.stand_in_notice.empty()) write_all(STDERR_FILENO, "ravlo: " + s.stand_in_notice + "\n");
}

void TerminalBackend::State::enter() {
  tcsetattr(STDIN_FILENO, TCSANOW, &own);
  // Sent with the frame that follows, in the same write.
  held += entering(description, size.rows);
  held += modes.on();
  taken = true;
}

void TerminalBackend::State::leave() {
  std::string bytes;
  if (writer) {
    // Words are taken away, and the cursor stays at their start, where what follows is
    // written: a screen reader reads the cursor's new row where it moves to another, and
    // a blank one as "blank".
    if (words) writer->draw_words({});
    writer->release();
    bytes = writer->take_output();
  }
  bytes += modes.off();
  // The window as it was found, where it still has the size Ravlo asked for.
  std::optional<TerminalSize> given_back;
  if (growth && growth->granted && query_size(description) == *growth->granted) {
    given_back = growth->before;
    bytes += size_request(growth->before);
  }
  forget_growth();
  bytes += leaving(description, words ? 0 : size.rows);
  send(bytes);
  tcsetattr(STDIN_FILENO, TCSANOW, &original);
  // What runs next (the game, the shell's next command) gets the size the window is given
  // back, which the terminal takes a moment to pass on.
  const auto deadline = std::chrono::steady_clock::now() + kResizeWait;
  while (given_back && !(query_size(description) == *given_back)) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wake{wake_read_fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&wake, 1, static_cast<int>(left.count())) == 0) break;
    drain_wake();
  }
}

void TerminalBackend::State::send(std::string_view bytes) {
  if (!held.empty()) {
    held += bytes;
    bytes = held;
  }
  write_all(STDOUT_FILENO, bytes.data(), bytes.size());
  held.clear();
}

void TerminalBackend::State::shut_down() {
  if (taken) {
    if (!suspended) leave();
    taken = false;
  }
  if (catching_signals) {
    signals::release_signals();
    catching_signals = false;
  }
  writer.reset();
  if (wake_read_fd >= 0) close(wake_read_fd);
  if (wake_write_fd >= 0) close(wake_write_fd);
  wake_read_fd = wake_write_fd = -1;
}

void TerminalBackend::State::check_size(bool may_ask) {
  TerminalSize now = query_size(description);
  // An 80 x 24 terminal shows the screen whole, in the 24-row view: only a smaller one is
  // asked to grow, for the whole screen, never smaller than it is now.
  if (may_ask && !now.holds_view() && modes.window_operations && !words && !growth) {
    const TerminalSize asked{now.columns < screen::kColumns ? screen::kColumns : now.columns,
                             now.rows < screen::kRows ? screen::kRows : now.rows};
    send(size_request(asked));
    growth = Growth{now, asked, std::chrono::steady_clock::now(), std::nullopt};
    // Should it grow, the resize redraws; meanwhile it would show the notice.
    pollfd wake{wake_read_fd, POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(kResizeWait.count())) > 0) drain_wake();
    now = query_size(description);
  }
  follow_growth(now);
  if (!(now == size)) {
    size = now;
    writer->resize(now.columns, now.rows);
  }
  too_small = !words && !now.holds_view();
  if (too_small) show_too_small_notice();
}

void TerminalBackend::State::follow_growth(const TerminalSize& now) {
  if (!growth || now == growth->before) return;
  if (!growth->granted) {
    // A terminal that does not grow on request leaves a later change to its user.
    if (!(now == growth->asked) &&
        std::chrono::steady_clock::now() - growth->asked_at > kResizeAnswerTime) {
      forget_growth();
      return;
    }
    // The terminal's answer: a signal that ends or stops the program gives it back too.
    growth->granted = now;
    signals::set_window_restore(size_request(growth->before));
  } else if (!(now == *growth->granted)) {
    forget_growth();
  }
}

void TerminalBackend::State::forget_growth() {
  growth.reset();
  signals::set_window_restore({});
}

void TerminalBackend::State::show_too_small_notice() {
  const std::string notice = "Ravlo needs an 80 x 24 terminal; this one is " +
                             std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                             ". Ctrl+C ends.";
  writer->clear();
  // One line where it fits; on a narrow terminal wrapped at blanks, so all of it is read.
  std::string_view rest = notice;
  for (int row = 0; !rest.empty() && row < size.rows; ++row) {
    std::size_t length = rest.size();
    if (length > static_cast<std::size_t>(size.columns)) {
      const std::size_t blank = rest.rfind(' ', static_cast<std::size_t>(size.columns));
      length = blank == std::string_view::npos || blank == 0 ? size.columns : blank;
    }
    writer->text(0, row, rest.substr(0, length));
    rest.remove_prefix(length);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  writer->cursor_visible(false);
  flush();
}

void TerminalBackend::State::pass_held() {
  writer->pass(held);
  held.clear();
}

void TerminalBackend::State::draw(const screen::Frame& frame) {
  pass_held();
  if (frame.words) {
    writer->draw_words(*frame.words);
  } else {
    writer->draw(frame);
  }
  flush();
}

void TerminalBackend::State::flush() { send(writer->take_output()); }

void TerminalBackend::present(const screen::Frame& frame) {
  State& s = *state_;
  s.last = frame;
  s.have_last = true;
  if (s.suspended || s.too_small) return;
  // Words are shown in the terminal's own colours: there is nothing to ask it.
  if (s.asked || s.words || !s.colours.worth_asking()) {
    s.draw(frame);
    return;
  }
  // Right after the first frame, in its write, so that the frame never waits for an answer.
  s.pass_held();
  s.writer->draw(frame);
  s.send(s.writer->take_output() + DirectColourProbe::first_question());
  s.asked = true;
  s.asked_at = std::chrono::steady_clock::now();
  s.asked_now();
}

void TerminalBackend::State::take_replies() {
  while (auto reply = decoder.next_reply()) {
    if (!asked || probe.outcome() != DirectColourProbe::Outcome::kWaiting) continue;
    std::string next;
    if (probe.take(*reply, next) == DirectColourProbe::Outcome::kDirect) {
      colours.depth = kDirectColour;
      writer->set_colour_depth(kDirectColour);
      if (have_last && !suspended && !too_small && !lending) draw(last);
    }
    if (probe.outcome() != DirectColourProbe::Outcome::kWaiting) decoder.expect_replies(false);
    if (!next.empty() && !suspended) {
      send(next);
      asked_now();
    }
  }
}

bool TerminalBackend::State::wait_readable(int timeout_ms, bool& input_ready, bool& resized,
                                           bool& redraw) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read_fd, POLLIN, 0}};
  const int n = poll(fds, 2, timeout_ms);
  input_ready = resized = redraw = false;
  if (n == 0) return false;
  if (n < 0) return true;  // a signal came: the caller looks again
  input_ready = (fds[0].revents & kReadable) != 0;
  if (fds[1].revents & POLLIN) {
    redraw = drain_wake();
    resized = true;
  }
  return true;
}

bool TerminalBackend::State::drain_wake() {
  bool redraw = false;
  char drain[64];
  ssize_t got;
  while ((got = read(wake_read_fd, drain, sizeof drain)) > 0) {
    if (std::memchr(drain, signals::kWakeRedraw, static_cast<std::size_t>(got))) redraw = true;
  }
  return redraw;
}

InputEvent TerminalBackend::read_input() {
  State& s = *state_;
  InputEvent hang_up;
  hang_up.type = InputEvent::Type::kHangUp;
  for (;;) {
    while (auto event = s.decoder.next()) {
      // Ctrl+Z, the terminal's suspend key (a key here, in raw mode), stops the program as
      // SIGTSTP does, wherever it is typed; the continue redraws the screen.
      if (event->type == InputEvent::Type::kKey && event->key == screen::Key::kChar &&
          event->ctrl && !event->alt && event->ch == U'z') {
        std::raise(SIGTSTP);
        continue;
      }
      // While the terminal is too small nothing on the screen can be seen or aimed at;
      // only Ctrl+C, which the notice offers, does anything: it interrupts the program.
      if (s.too_small) {
        if (event->type == InputEvent::Type::kKey && event->ctrl && event->ch == U'c') {
          std::raise(SIGINT);
        }
        continue;
      }
      // A pointer sweep sends a report per cell; only the latest position matters.
      const InputEvent* following = s.decoder.peek();
      if (event->type == InputEvent::Type::kMouse && event->action == screen::MouseAction::kMove &&
          following != nullptr && following->type == InputEvent::Type::kMouse) {
        continue;
      }
      // Words stand for the screen in the screen-reader mode: a pointer points at none of it.
      if (event->type == InputEvent::Type::kMouse && s.words) continue;
      if (event->type == InputEvent::Type::kMouse) {  // into the centred picture's cells
        event->x -= s.writer->left();
        event->y -= s.writer->top();
      }
      s.clicks.observe(*event, DoubleClickDetector::Clock::now());
      return *event;
    }
    if (s.hung_up) return hang_up;

    const int timeout = s.input_wait();
    s.note_wait();
    bool input_ready = false;
    bool resized = false;
    bool redraw = false;
    if (!s.wait_readable(timeout, input_ready, resized, redraw)) {
      s.decoder.flush();
      continue;
    }
    if (resized && !s.suspended) {
      const bool was_small = s.too_small;
      const TerminalSize before = s.size;
      // After a stop the terminal shows whatever was drawn meanwhile: forget all of it. The
      // stop gave the window back, where it had grown: it may be asked to grow again.
      if (redraw) {
        s.writer->reclaim();
        if (!signals::window_restore_held()) s.growth.reset();
      }
      s.check_size(redraw);
      if (!s.too_small && (redraw || was_small || !(before == s.size))) {
        if (s.have_last) s.draw(s.last);
        InputEvent resize;
        resize.type = InputEvent::Type::kResize;
        return resize;
      }
    }
    if (input_ready) s.read_terminal();
  }
}

void TerminalBackend::State::asked_now() {
  decoder.expect_replies(true);
  answer_due_until = std::chrono::steady_clock::now() + kAnswerDue;
}

int TerminalBackend::State::input_wait() {
  const auto now = std::chrono::steady_clock::now();
  if (decoder.expecting_replies() && now >= answer_due_until) decoder.expect_replies(false);
  const InputDecoder::Pending pending = decoder.pending();
  if (pending != InputDecoder::Pending::kReply) reply_held_since.reset();
  switch (pending) {
    case InputDecoder::Pending::kEscape:
      return kEscapeWaitMs;
    case InputDecoder::Pending::kSequence:
      return kSequenceWaitMs;
    case InputDecoder::Pending::kPaste:
      return kPastePauseMs;
    case InputDecoder::Pending::kReply: {
      if (!reply_held_since) reply_held_since = now;
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*reply_held_since + kReplyWait - now);
      return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    case InputDecoder::Pending::kNone:
      break;
  }
  return -1;
}

void TerminalBackend::State::note_wait() {
  if (decoder.pending() == InputDecoder::Pending::kNone) return;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, 0) == 0) decoder.pause();
}

void TerminalBackend::State::read_terminal() {
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    take_replies();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    decoder.flush();
    hung_up = true;
  }
}

bool TerminalBackend::input_waiting() {
  State& s = *state_;
  for (;;) {
    if (s.decoder.peek() != nullptr) return true;
    // A hang-up is answered after the last frame is drawn.
    if (s.hung_up) return false;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0 || (in.revents & kReadable) == 0) return false;
    s.read_terminal();
  }
}

void TerminalBackend::State::await_answers() {
  // The wait ends at the sentinel's answer; it is counted from the questions, so that a
  // terminal that answers nothing costs at most that half second, however many hand-overs.
  const auto deadline = asked_at + kAnswerWait;
  lending = true;
  while (asked && !hung_up && probe.outcome() == DirectColourProbe::Outcome::kWaiting) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    note_wait();
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int n = poll(&in, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (in.revents & kReadable) == 0) break;
    read_terminal();  // keys typed meanwhile wait in the decoder for the program's return
  }
  lending = false;
}

void TerminalBackend::suspend() {
  State& s = *state_;
  if (s.suspended) return;
  s.await_answers();
  s.leave();
  signals::terminal_lent_out();
  s.suspended = true;
}

void TerminalBackend::resume() {
  State& s = *state_;
  if (!s.suspended) return;
  signals::terminal_taken_back();
  s.suspended = false;
  s.enter();
  s.decoder.reset();  // half a sequence from before the hand-over means nothing now
  // The child may have left any attributes or cursor: the next frame sets them and draws
  // every cell.
  s.writer->reclaim();
  s.check_size(true);  // given back at the hand-over, the window may be asked to grow again
}

bool TerminalBackend::leaving_hides_screen() const {
  return !state_->description.string("rmcup").empty();
}

void TerminalBackend::clear() {
  State& s = *state_;
  // Handed over, the writer has left the terminal in its own colours: this is a bare clear.
  s.writer->clear();
  s.flush();
  if (!s.suspended && s.too_small) s.show_too_small_notice();
}

void TerminalBackend::beep() { state_->send("\a"); }

}  // namespace ravlo::terminal
