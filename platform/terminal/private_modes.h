// The terminal modes Ravlo sets beyond the terminal's description: mouse reporting,
// bracketed paste and, in xterm itself, Alt as an Escape prefix. They are private modes,
// which only some terminals take: a terminal that does not know one may show it as text,
// complain about it or, as some emulators do, fail on it. Which of them a terminal gets is
// judged from its name (TERM); what is set is exactly what is reset on every way out.
#pragma once

#include <string>
#include <string_view>

namespace ravlo::terminal {

struct PrivateModes {
  // Alt as an Escape prefix (1036), saved first and restored after: xterm's own mode, which
  // other terminals with names of xterm's family (kitty, ghostty) do not have.
  bool escape_prefixed_alt = false;
  // Mouse reporting of every motion in SGR form (1003, 1006) and bracketed paste (2004):
  // xterm's, which every terminal emulator has taken over, but not the Linux console.
  bool reporting = false;
  // Window operations (the request to grow the window): the emulators of X and the like,
  // not the Linux console, which has no window.
  bool window_operations = false;

  // What a terminal of the name `term` takes. An empty name takes nothing.
  static PrivateModes for_terminal(std::string_view term);

  // Notes the reporting modes (mouse, focus, paste) that `sent`, a string of the terminal's
  // description that Ravlo sends, turns on: they are turned off again on the way out, as
  // Ravlo's own are, whoever turned them on.
  void note_sent(std::string_view sent);

  // Sent when the terminal is taken, and on every way out. Where the terminal takes the
  // reporting modes, every one of them is turned off on the way out: a description's
  // strings or a program the terminal was lent to may have turned on any.
  std::string on() const;
  std::string off() const;

 private:
  unsigned caused_ = 0;  // of the reporting modes, by their place in the list of them
};

}  // namespace ravlo::terminal
