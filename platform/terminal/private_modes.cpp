#include "platform/terminal/private_modes.h"

#include <array>

namespace ravlo::terminal {

namespace {

// Terminals that name themselves "xterm-" and their own name, but are not xterm.
constexpr std::array<std::string_view, 3> kNotXterm = {"kitty", "ghostty", "termite"};

bool is_xterm(std::string_view term) {
  if (term == "xterm") return true;
  if (!term.starts_with("xterm-")) return false;
  const std::string_view variant = term.substr(6);
  for (const std::string_view other : kNotXterm) {
    if (variant == other) return false;
  }
  return true;
}

// The Linux console ("linux", "linux-16color", "linux2.6" ...): a text console without a
// window, whose emulators (the screen readers' among them) know none of xterm's modes.
bool is_linux_console(std::string_view term) { return term.starts_with("linux"); }

}  // namespace

PrivateModes PrivateModes::for_terminal(std::string_view term) {
  PrivateModes modes;
  if (term.empty()) return modes;
  modes.escape_prefixed_alt = is_xterm(term);
  modes.reporting = !is_linux_console(term);
  modes.window_operations = modes.reporting;
  return modes;
}

std::string PrivateModes::on() const {
  std::string bytes;
  if (reporting) bytes += "\x1b[?1003h\x1b[?1006h";
  // xterm's eight-bit meta is saved and given back as it was.
  if (escape_prefixed_alt) bytes += "\x1b[?1036s\x1b[?1036h";
  if (reporting) bytes += "\x1b[?2004h";
  return bytes;
}

std::string PrivateModes::off() const {
  std::string bytes;
  if (reporting) bytes += "\x1b[?1003l\x1b[?1006l";
  if (escape_prefixed_alt) bytes += "\x1b[?1036r";
  if (reporting) bytes += "\x1b[?2004l";
  return bytes;
}

}  // namespace ravlo::terminal
