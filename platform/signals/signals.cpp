#include "platform/signals/signals.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace ravlo::signals {

namespace {

// Every signal whose default action ends the process, but the real-time ones (their range
// is known only at run time) and SIGKILL, which cannot be caught.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,  // SIGPOLL, where both exist
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

struct Record {
  volatile std::sig_atomic_t in_use = 0;
  volatile std::sig_atomic_t ours = 0;        // the terminal shows our screen, in our modes
  volatile std::sig_atomic_t lent_out = 0;    // a child program has the terminal
  volatile std::sig_atomic_t given_back = 0;  // a stop gave it back; a continue takes it again
  volatile pid_t child = 0;                   // the child program that has it, if any
  volatile std::sig_atomic_t has_own_file = 0;
  char own_file[PATH_MAX] = {};
  dev_t own_device = 0;
  ino_t own_inode = 0;
  termios original{};
  termios own{};
  char restore[256] = {};
  std::size_t restore_length = 0;
  char leave[64] = {};
  std::size_t leave_length = 0;
  char enter[128] = {};
  std::size_t enter_length = 0;
  char window[32] = {};
  volatile std::sig_atomic_t window_length = 0;
  int wake_fd = -1;
  volatile std::sig_atomic_t ending_child = 0;  // an ending signal was passed on to the child
  bool caught[NSIG] = {};
  struct sigaction previous[NSIG] = {};
  // The dispositions the program was started with, for a child program to start with.
  bool inherited_known = false;
  bool inherited_ignored[NSIG] = {};
  sigset_t ending{};  // the ending signals caught: a second one while the child ends
};
Record g_record;

// A string that does not fit is left out: better nothing sent than half a control string.
template <std::size_t kSize>
void copy_into(char (&buffer)[kSize], std::size_t& length, std::string_view text) {
  length = text.size() <= kSize ? text.size() : 0;
  std::memcpy(buffer, text.data(), length);
}

// The handlers below are async-signal-safe: write(), tcsetattr(), tcgetpgrp(), getpgrp(),
// kill(), waitpid(), lstat(), unlink(), sigaction(), sigprocmask(), sigpending() and raise()
// only.

void restore_now() {
  if (!g_record.in_use) return;
  // After a child program, whatever it left (the mouse on, colours) is turned off too; the
  // main screen is already back.
  if (g_record.ours || g_record.lent_out) {
    write_all(STDOUT_FILENO, g_record.restore, g_record.restore_length);
  }
  if (g_record.ours) {
    const std::size_t window_length = static_cast<std::size_t>(g_record.window_length);
    g_record.window_length = 0;
    write_all(STDOUT_FILENO, g_record.window, window_length);
    write_all(STDOUT_FILENO, g_record.leave, g_record.leave_length);
  }
  g_record.ours = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_record.original);
}

void remove_own_file() {
  if (!g_record.has_own_file) return;
  g_record.has_own_file = 0;
  // Only the file the program made: anything put under its name since is someone else's.
  struct stat status {};
  if (::lstat(g_record.own_file, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_dev == g_record.own_device && status.st_ino == g_record.own_inode) {
    ::unlink(g_record.own_file);
  }
}

void wake(char byte) {
  if (g_record.wake_fd >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(g_record.wake_fd, &byte, 1);
  }
}

void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_handler = handler;
  ::sigaction(signal_number, &action, nullptr);
}

void set_handler(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  ::sigaction(signal_number, &action, nullptr);
}

// Lets `signal_number` do what it does by default, now, from inside its own handler
// (where it is blocked). Returns with it blocked again.
void act_by_default(int signal_number) {
  set_handler(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
}

// Ends the process by `signal_number` itself, so that whoever waits for it sees the cause.
[[noreturn]] void die_by(int signal_number) {
  act_by_default(signal_number);
  ::_exit(128 + signal_number);
}

void on_ending_signal(int signal_number) {
  // While a child program has the terminal, an interrupt typed there is the child's to
  // handle; we wait for it as a shell does.
  if (g_record.lent_out && (signal_number == SIGINT || signal_number == SIGQUIT)) return;
  // Any other end is passed on to the child, and we end only once it has: never leave a
  // game running on a terminal that nobody waits for.
  if (const pid_t child = g_record.child; child > 0) {
    // A second end while the child is told of the first: a child that does not end when
    // asked is ended without asking. The first handler's wait then returns.
    if (g_record.ending_child) {
      ::kill(child, SIGKILL);
      return;
    }
    g_record.ending_child = 1;
    ::kill(child, signal_number);
    ::kill(child, SIGCONT);  // a stopped child could not act on it
    sigset_t waiting;
    ::sigprocmask(SIG_UNBLOCK, &g_record.ending, &waiting);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigprocmask(SIG_SETMASK, &waiting, nullptr);
    g_record.child = 0;
  }
  restore_now();
  remove_own_file();
  die_by(signal_number);
}

// The terminal is taken again only in the foreground; in the background the next
// continue (when brought to the foreground) does it.
void take_terminal_again() {
  if (g_record.in_use && !g_record.lent_out && (g_record.ours || g_record.given_back) &&
      ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_record.own);
    write_all(STDOUT_FILENO, g_record.enter, g_record.enter_length);
    g_record.ours = 1;
    g_record.given_back = 0;
    // Whatever was drawn meanwhile (a shell's prompt, a plain stop's own output) is gone.
    wake(kWakeRedraw);
  }
}

void on_stop_signal(int, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const bool gave_back = g_record.ours;
  if (g_record.ours) {
    restore_now();
    g_record.given_back = 1;
  }
  // The child that has the terminal stops with us, as it ends with us. A stop from the
  // terminal (its suspend key) has already reached it, with the whole process group.
  if (const pid_t child = g_record.child; child > 0 && info->si_code != SI_KERNEL) {
    ::kill(child, SIGTSTP);
  }
  // Stops as the signal would have stopped us; a continue returns here.
  act_by_default(SIGTSTP);
  set_handler(SIGTSTP, on_stop_signal);
  // Where no shell waits to continue the program (a process group whose members have no
  // parent in its session, as when a terminal window runs the program itself), the stop is
  // discarded: nothing continues the program, which takes its terminal again at once.
  sigset_t pending;
  ::sigpending(&pending);
  if (gave_back && sigismember(&pending, SIGCONT) == 0) take_terminal_again();
  errno = saved_errno;
}

void on_continue_signal(int) {
  const int saved_errno = errno;
  // A child stopped with us goes on with us.
  if (const pid_t child = g_record.child; child > 0) ::kill(child, SIGCONT);
  take_terminal_again();
  errno = saved_errno;
}

void on_resize_signal(int) {
  const int saved_errno = errno;
  wake(kWakeResize);
  errno = saved_errno;
}

bool is_ending(int signal_number) {
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) return true;
  for (int ending : kEndingSignals) {
    if (ending == signal_number) return true;
  }
  return false;
}

enum class IfIgnored { kKeepIgnoring, kCatch };

// One call per signal: the handler goes in and the disposition it replaces comes back. A
// signal the program was started with ignored (nohup, say) and that is to stay ignored is
// put back at once; every signal is blocked meanwhile, so none can reach the handler
// in between (a pending one is discarded with the ignored disposition).
void catch_signal(int signal_number, void (*handler)(int), IfIgnored if_ignored, int flags = 0,
                  void (*informed)(int, siginfo_t*, void*) = nullptr) {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  if (informed != nullptr) {
    action.sa_sigaction = informed;
    flags |= SA_SIGINFO;
  } else {
    action.sa_handler = handler;
  }
  action.sa_flags = flags;
  struct sigaction& previous = g_record.previous[signal_number];
  if (::sigaction(signal_number, &action, &previous) != 0) return;
  const bool ignored = previous.sa_handler == SIG_IGN;
  g_record.inherited_ignored[signal_number] = ignored;
  if (ignored && if_ignored == IfIgnored::kKeepIgnoring) {
    ::sigaction(signal_number, &previous, nullptr);
    return;
  }
  g_record.caught[signal_number] = true;
}

// The interrupts, which the program ignores while it waits for a child program: a child
// must get them as the program did. Exec keeps every other disposition but a handler's.
bool is_interrupt(int signal_number) { return signal_number == SIGINT || signal_number == SIGQUIT; }

}  // namespace

int write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

int read_up_to(int fd, std::size_t most, std::string& text) {
  char buffer[16384];
  while (text.size() < most) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}

bool catch_signals(int wake_fd) {
  if (g_record.in_use) return false;
  ::tcgetattr(STDIN_FILENO, &g_record.original);
  g_record.wake_fd = wake_fd;
  sigset_t everything;
  sigset_t before;
  sigfillset(&everything);
  ::sigprocmask(SIG_BLOCK, &everything, &before);
  sigemptyset(&g_record.ending);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!is_ending(signal_number)) continue;
    catch_signal(signal_number, on_ending_signal, IfIgnored::kKeepIgnoring);
    if (g_record.caught[signal_number]) sigaddset(&g_record.ending, signal_number);
  }
  catch_signal(SIGTSTP, nullptr, IfIgnored::kKeepIgnoring, 0, on_stop_signal);
  catch_signal(SIGCONT, on_continue_signal, IfIgnored::kCatch, SA_RESTART);
  catch_signal(SIGWINCH, on_resize_signal, IfIgnored::kCatch, SA_RESTART);
  g_record.inherited_known = true;
  g_record.ending_child = 0;
  g_record.in_use = 1;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void release_signals() {
  if (!g_record.in_use) return;
  g_record.ours = 0;
  g_record.window_length = 0;
  g_record.lent_out = 0;
  g_record.given_back = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_record.original);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!g_record.caught[signal_number]) continue;
    ::sigaction(signal_number, &g_record.previous[signal_number], nullptr);
    g_record.caught[signal_number] = false;
  }
  g_record.wake_fd = -1;
  g_record.inherited_known = false;
  g_record.in_use = 0;
}

void terminal_taken(const Screen& screen) {
  g_record.own = screen.own;
  copy_into(g_record.restore, g_record.restore_length, screen.restore);
  copy_into(g_record.leave, g_record.leave_length, screen.leave);
  copy_into(g_record.enter, g_record.enter_length, screen.enter);
  g_record.lent_out = 0;
  g_record.ours = 1;
}

void set_window_restore(std::string_view bytes) {
  // The handler never sees a length with half its bytes.
  g_record.window_length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t length = bytes.size() <= sizeof g_record.window ? bytes.size() : 0;
  if (length > 0) std::memcpy(g_record.window, bytes.data(), length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_record.window_length = static_cast<std::sig_atomic_t>(length);
}

bool window_restore_held() { return g_record.window_length > 0; }

void terminal_lent_out() {
  g_record.ours = 0;
  g_record.given_back = 0;
  g_record.lent_out = 1;
}

void terminal_taken_back() {
  g_record.lent_out = 0;
  g_record.ours = 1;
}

void restore_terminal() { restore_now(); }

void child_started(pid_t child) {
  g_record.ending_child = 0;
  g_record.child = child;
}

void child_ended() {
  g_record.child = 0;
  g_record.ending_child = 0;
}

void note_inherited_dispositions() {
  if (g_record.inherited_known) return;
  for (int signal_number : {SIGINT, SIGQUIT}) {
    struct sigaction now {};
    if (::sigaction(signal_number, nullptr, &now) == 0) {
      g_record.inherited_ignored[signal_number] = now.sa_handler == SIG_IGN;
    }
  }
  g_record.inherited_known = true;
}

void reset_in_child() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ignored = standard;
  ignored.sa_handler = SIG_IGN;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!g_record.caught[signal_number] && !is_interrupt(signal_number)) continue;
    const bool ignore = g_record.inherited_known && g_record.inherited_ignored[signal_number];
    ::sigaction(signal_number, ignore ? &ignored : &standard, nullptr);
  }
}

bool remember_own_file(std::string_view path, dev_t device, ino_t inode) {
  forget_own_file();
  if (path.size() >= sizeof g_record.own_file) return false;
  std::memcpy(g_record.own_file, path.data(), path.size());
  g_record.own_file[path.size()] = '\0';
  g_record.own_device = device;
  g_record.own_inode = inode;
  // The handler must never see the flag before the path it guards.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_record.has_own_file = 1;
  return true;
}

void forget_own_file() {
  g_record.has_own_file = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace ravlo::signals
