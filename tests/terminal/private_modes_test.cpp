// Which of xterm's private modes a terminal gets, by its name, and that what is set on taking
// the terminal is exactly what is reset on leaving it.
#include "platform/terminal/private_modes.h"

#include <gtest/gtest.h>

#include <string>

namespace ravlo::terminal {
namespace {

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(PrivateModes, GoOnlyToTerminalsThatTakeThem) {
  struct Case {
    const char* term;
    bool alt;
    bool reporting;
  };
  const Case cases[] = {
      {"xterm", true, true},
      {"xterm-256color", true, true},
      {"xterm-color", true, true},
      {"xterm-direct", true, true},
      {"xterm-r6", true, true},
      // Other terminals that carry xterm's name: all of the reporting, none of xterm's Alt.
      {"xterm-kitty", false, true},
      {"xterm-ghostty", false, true},
      {"xterm-termite", false, true},
      {"xtermish", false, true},
      {"rxvt-unicode-256color", false, true},
      {"tmux-256color", false, true},
      {"screen", false, true},
      {"vt100", false, true},
      // The Linux console, and the screen readers' emulators that run programs under its
      // name: nothing at all.
      {"linux", false, false},
      {"linux-16color", false, false},
      {"linux2.6", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const PrivateModes modes = PrivateModes::for_terminal(c.term);
    EXPECT_EQ(modes.escape_prefixed_alt, c.alt);
    EXPECT_EQ(modes.reporting, c.reporting);
    EXPECT_EQ(modes.window_operations, c.reporting);
    const std::string on = modes.on();
    const std::string off = modes.off();
    // Saved exactly when it is restored, and restored exactly once per save.
    EXPECT_EQ(count(on, "\x1b[?1036s"), c.alt ? 1 : 0);
    EXPECT_EQ(count(on, "\x1b[?1036h"), c.alt ? 1 : 0);
    EXPECT_EQ(count(off, "\x1b[?1036r"), c.alt ? 1 : 0);
    EXPECT_EQ(count(on + off, "1036"), c.alt ? 3 : 0);
    for (const char* mode : {"1003", "1006", "2004"}) {
      EXPECT_EQ(count(on, std::string("\x1b[?") + mode + "h"), c.reporting ? 1 : 0) << mode;
      EXPECT_EQ(count(off, std::string("\x1b[?") + mode + "l"), c.reporting ? 1 : 0) << mode;
    }
    if (!c.alt && !c.reporting) {
      EXPECT_EQ(on + off, "");
    }
  }
}

TEST(PrivateModes, XtermGetsItsOwnAndLosesEveryReportingMode) {
  const PrivateModes xterm = PrivateModes::for_terminal("xterm-256color");
  EXPECT_EQ(xterm.on(), "\x1b[?1003h\x1b[?1006h\x1b[?1036s\x1b[?1036h\x1b[?2004h");
  EXPECT_EQ(xterm.off(),
            "\x1b[?1003l\x1b[?1006l\x1b[?1036r\x1b[?2004l\x1b[?9l\x1b[?1000l\x1b[?1001l"
            "\x1b[?1002l\x1b[?1004l\x1b[?1005l\x1b[?1015l\x1b[?1016l");
}

// A description whose strings turn a reporting mode on (a hostile smcup with the mouse): it
// is turned off on the way out, also where Ravlo sets none of its own.
TEST(PrivateModes, ThoseTheDescriptionTurnsOnAreTurnedOff) {
  struct Case {
    const char* sent;
    const char* off;
  };
  const Case cases[] = {
      {"\x1b[?1049h\x1b[?1000h", "\x1b[?1000l"},
      {"\x1b[?1049;1002;01006h", "\x1b[?1006l\x1b[?1002l"},
      {"\x1b[?2004h\x1b[?1004h\x1b[?9h", "\x1b[?2004l\x1b[?9l\x1b[?1004l"},
      // Reset, cut off, not private or not a reporting mode: nothing is owed.
      {"\x1b[?1000l\x1b[?25h\x1b[?1000", ""},
      {"\x1b[1000h\x1b[?10000h\x1b[?100h", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    PrivateModes linux_console = PrivateModes::for_terminal("linux");
    linux_console.note_sent(c.sent);
    EXPECT_EQ(linux_console.on(), "");
    EXPECT_EQ(linux_console.off(), c.off);
    PrivateModes xterm = PrivateModes::for_terminal("xterm");
    const std::string every = xterm.off();
    xterm.note_sent(c.sent);
    EXPECT_EQ(xterm.off(), every);
  }
}

}  // namespace
}  // namespace ravlo::terminal
