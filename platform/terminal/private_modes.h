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

  // Sent when the terminal is taken, and on every way out.
  std::string on() const;
  std::string off() const;
};

}  // namespace ravlo::terminal
