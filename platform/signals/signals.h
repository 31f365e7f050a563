// What must be put right before a signal ends or stops the program: the terminal back in
// the state it was found in, the program's own temporary file removed, and a child program
// that still runs told and waited for, so that it is never left behind on the terminal.
// Signal handlers can reach nothing but static storage, so all of it is one static record,
// written before it is needed. One terminal at a time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ravlo::signals {

// What the handlers write into the terminal back end's wake pipe.
constexpr char kWakeResize = 'w';  // the terminal may have changed size
constexpr char kWakeRedraw = 'r';  // the terminal was taken again after a stop: draw it all

// Catches every signal whose default action ends the process, SIGTSTP, SIGCONT and
// SIGWINCH, with one system call each; an ending signal or SIGTSTP that the program
// inherited as ignored stays ignored. Notes the terminal's modes (standard input) as the
// ones to go back to. False when the handlers are already in place.
bool catch_signals(int wake_fd);
// Puts the previous handlers and the terminal's original modes back.
void release_signals();

// How the program's screen is left and entered again. From this call on the terminal shows
// the program's screen, in `own` modes.
struct Screen {
  termios own{};
  std::string_view restore;  // mouse reporting off, colours and attributes off, cursor on
  std::string_view leave;    // back to the main screen
  std::string_view enter;    // the program's screen and mouse reporting again
};
void terminal_taken(const Screen& screen);
// What gives the terminal's window its size back (it grew at the program's request), written
// with `restore` while the terminal shows the program's screen, and only once: a stop gives
// it back, and the program asks again once it is continued. Empty: nothing to give back.
void set_window_restore(std::string_view bytes);
// Whether that is still to be given back.
bool window_restore_held();
// A child program has the terminal (the program's screen left), and has given it back.
void terminal_lent_out();
void terminal_taken_back();
// Puts the terminal back at once (at exit).
void restore_terminal();

// The child program that has the terminal: an ending signal is passed on to it and waited
// for; a second ending signal meanwhile ends it by SIGKILL. Call with every signal blocked
// from the fork until `child_started`.
void child_started(pid_t child);
void child_ended();
// Notes the dispositions the program was started with, where `catch_signals` has not; call
// before the program changes any of them for a child.
void note_inherited_dispositions();
// In a child between fork and exec, signals blocked: every signal the program catches, and
// the interrupts, as the program inherited them (ignored, as under nohup, or by default).
void reset_in_child();

// The program's own temporary file, by absolute path and identity, removed when a signal
// ends the program while that very file (same device and inode) stands under the path. False
// when the path is too long for the record (no path that long can be opened).
bool remember_own_file(std::string_view path, dev_t device, ino_t inode);
void forget_own_file();

// Writes all `length` bytes, again after a short or interrupted write; returns 0, or the
// errno of the write that failed. Safe in a signal handler.
int write_all(int fd, const char* data, std::size_t length);
inline int write_all(int fd, std::string_view text) {
  return write_all(fd, text.data(), text.size());
}
// Appends what `fd` holds to `text`, up to its end or until `text` holds `most` bytes, again
// after an interrupted read; returns 0, or the errno of the read that failed (what was read
// before it stays in `text`).
int read_up_to(int fd, std::size_t most, std::string& text);

}  // namespace ravlo::signals
