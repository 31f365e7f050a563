#include "platform/terminal/private_modes.h"

#include <array>
#include <charconv>
#include <system_error>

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

// Every mode in which a terminal reports the mouse, the focus or a paste, or changes how it
// reports them: left on after Ravlo, the shell would get the reports as typed text. The
// first three are the ones Ravlo sets itself.
constexpr std::array<int, 11> kReporting = {1003, 1006, 2004, 9,    1000, 1001,
                                            1002, 1004, 1005, 1015, 1016};

std::string reset(int mode) { return "\x1b[?" + std::to_string(mode) + "l"; }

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

void PrivateModes::note_sent(std::string_view sent) {
  // ESC [ ? Pm h: each parameter is a mode set.
  constexpr std::string_view kSet = "\x1b[?";
  for (std::size_t at = sent.find(kSet); at != std::string_view::npos;
       at = sent.find(kSet, at + 1)) {
    const std::size_t start = at + kSet.size();
    const std::size_t end = sent.find_first_not_of("0123456789;", start);
    if (end == std::string_view::npos || sent[end] != 'h') continue;
    std::string_view parameters = sent.substr(start, end - start);
    while (!parameters.empty()) {
      const std::size_t semicolon = parameters.find(';');
      const std::string_view number = parameters.substr(0, semicolon);
      int mode = 0;
      const auto [last, error] =
          std::from_chars(number.data(), number.data() + number.size(), mode);
      const bool whole = error == std::errc() && last == number.data() + number.size();
      for (std::size_t k = 0; whole && k < kReporting.size(); ++k) {
        if (mode == kReporting[k]) caused_ |= 1U << k;
      }
      parameters.remove_prefix(semicolon == std::string_view::npos ? parameters.size()
                                                                   : semicolon + 1);
    }
  }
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
  const auto wanted = [this](std::size_t k) { return reporting || (caused_ >> k & 1U) != 0; };
  std::string bytes;
  for (std::size_t k = 0; k < 2; ++k) {
    if (wanted(k)) bytes += reset(kReporting[k]);
  }
  if (escape_prefixed_alt) bytes += "\x1b[?1036r";
  for (std::size_t k = 2; k < kReporting.size(); ++k) {
    if (wanted(k)) bytes += reset(kReporting[k]);
  }
  return bytes;
}

}  // namespace ravlo::terminal
