#include "launcher/invocation.h"

#include <cstdio>

#include "platform/dos/quoting.h"

namespace ravlo::program {

Invocation read_invocation(const std::vector<std::string_view>& arguments) {
  Invocation invocation;
  for (const std::string_view argument : arguments) {
    if (argument == "--help") {
      invocation.request = Invocation::Request::kHelp;
    } else if (argument == "--version") {
      if (invocation.request != Invocation::Request::kHelp) {
        invocation.request = Invocation::Request::kVersion;
      }
    } else {
      return {Invocation::Request::kUnknownArgument, std::string(argument)};
    }
  }
  return invocation;
}

std::string_view release() { return RAVLO_RELEASE; }

std::string usage_text() {
  return R"(Usage: ravlo [--help | --version]

Ravlo is a full-screen front end for DOOM and DOOM II in an 80 x 25 text screen,
used with the keyboard and the mouse. Start it in the directory that holds the
game (DOOM.EXE or DOOM2.EXE): it asks which game, sets the launch options in its
dialogs and runs the game. With no arguments it starts the full screen.
WAD files dragged onto the terminal in the extra WAD dialog go into its slots.

  --help       show this text and exit
  --version    show the version and exit

Environment:
  COMSPEC      the command interpreter for the game's commands, run as
               "COMSPEC /C command"; unset or empty: the built-in one
  PATH         where the built-in interpreter looks for programs
  TERM         the terminal type (terminfo); the screen needs 80 x 25 cells
  COLORTERM    "truecolor" or "24bit" tells of direct colour
  RAVLO_COLORS the colour depth to use: truecolor (or 24bit), 256, 16, 8 or
               mono; unset: found from the terminal
  LC_ALL, LC_CTYPE, LANG
               the locale; with UTF-8 the lines and blocks are drawn in Unicode

The manual: man ravlo
)";
}

std::string version_text() { return "ravlo " + std::string(release()) + "\n"; }

std::string unknown_argument_text(std::string_view argument) {
  std::string shown;
  const auto escape = [&shown](char c) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
    shown += escaped;
  };
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const auto byte = static_cast<unsigned char>(argument[i]);
    if (dos::is_utf8_c1_control(argument, i)) {
      escape(argument[i]);
      escape(argument[++i]);
    } else if (byte < 0x20 || byte == 0x7F) {
      escape(argument[i]);
    } else {
      shown += argument[i];
    }
  }
  return "ravlo: unknown argument '" + shown + "'; 'ravlo --help' shows the usage\n";
}

}  // namespace ravlo::program
