#include "launcher/invocation.h"

#include <cstdio>
#include <optional>

#include "platform/dos/quoting.h"

namespace ravlo::program {

namespace {

// The argument with its control characters escaped, so that it cannot drive the terminal.
std::string shown_argument(std::string_view argument) {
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
  return shown;
}

// "--remember" or "--remember=NAME" (likewise --forget): the name, the default one, or
// nothing when the argument is another option.
std::optional<std::string_view> named_option(std::string_view argument, std::string_view option) {
  if (!argument.starts_with(option)) return std::nullopt;
  const std::string_view rest = argument.substr(option.size());
  if (rest.empty()) return kDefaultMemoryName;
  if (rest.front() != '=') return std::nullopt;
  return rest.substr(1);
}

}  // namespace

bool valid_memory_name(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

bool screen_reader_wanted(const char* value) {
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

Invocation read_invocation(const std::vector<std::string_view>& arguments) {
  Invocation invocation;
  bool help = false;
  bool version = false;
  bool forget = false;
  const auto bad = [](std::string problem) {
    Invocation mistake;
    mistake.request = Invocation::Request::kBadArgument;
    mistake.problem = std::move(problem);
    return mistake;
  };
  for (const std::string_view argument : arguments) {
    std::optional<std::string_view> name;
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--print") {
      invocation.print = true;
    } else if (argument == "--screen-reader") {
      invocation.screen_reader = true;
    } else if ((name = named_option(argument, "--remember")) ||
               (name = named_option(argument, "--forget"))) {
      const bool remember = argument.starts_with("--remember");
      if (!valid_memory_name(*name)) {
        // Built up in steps: GCC 12 takes "'" + a temporary for an overlapping copy.
        std::string problem = "'";
        problem += shown_argument(*name);
        problem +=
            "' cannot name remembered choices: use 1 to 64 letters, digits, '-', '_' and "
            "'.', not starting with '.'";
        return bad(problem);
      }
      std::string& kept = remember ? invocation.remember : invocation.forget;
      if (!kept.empty() && kept != *name) {
        return bad(std::string(remember ? "--remember" : "--forget") +
                   " is given two different names");
      }
      kept = std::string(*name);
      forget = forget || !remember;
    } else {
      Invocation mistake;
      mistake.request = Invocation::Request::kUnknownArgument;
      mistake.unknown_argument = std::string(argument);
      return mistake;
    }
  }
  if (help) {
    invocation.request = Invocation::Request::kHelp;
  } else if (version) {
    invocation.request = Invocation::Request::kVersion;
  } else if (forget) {
    if (invocation.print || !invocation.remember.empty()) {
      return bad("--forget goes with neither --print nor --remember");
    }
    invocation.request = Invocation::Request::kForget;
  }
  return invocation;
}

std::string_view release() { return RAVLO_RELEASE; }

std::string usage_text() {
  return R"(Usage: ravlo [--print] [--remember[=NAME]] [--screen-reader]
       ravlo --forget[=NAME]
       ravlo [--help | --version]

Ravlo is a full-screen front end for DOOM and DOOM II in an 80 x 25 text screen,
used with the keyboard and the mouse. Start it in the directory that holds the
game (DOOM.EXE or DOOM2.EXE): it asks which game, sets the launch options in its
dialogs and runs the game. With no arguments it starts the full screen and
keeps no files of its own. WAD files dragged onto the terminal in the extra
WAD dialog go into its slots.

  --print      the run button writes the game's command line (as the command
               interpreter would get it, trailing blank included) and a newline
               to standard output instead of running the game, and Ravlo ends
               with status 0; any other end prints nothing and has status 1.
               Standard output may then be a pipe or a file: Ravlo draws on the
               terminal (/dev/tty), as in  cmd=$(ravlo --print)
  --remember[=NAME]
               start with the choices last saved under NAME (default "last")
               for this game directory, and save them when the game is run;
               kept in $XDG_STATE_HOME/ravlo (default ~/.local/state/ravlo)
  --forget[=NAME]
               remove the choices saved under NAME (default "last") for this
               game directory, and exit
  --screen-reader
               for screen readers and braille displays: in place of the
               windows, one line of words says what each key changed
               ("Options, button, 4 of 8"), with the cursor on it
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
  RAVLO_SCREEN_READER
               any value but empty or 0 (as RAVLO_SCREEN_READER=1 in a profile):
               the --screen-reader mode
  LC_ALL, LC_CTYPE, LANG
               the locale; with UTF-8 the lines and blocks are drawn in Unicode
  XDG_STATE_HOME, HOME
               where --remember keeps its files
  RAVLO_NET_HOST
               passed on to the game: ravlo-gamedir's scripts join the
               network game of that HOST[:PORT] (see ravlo-gamedir(1))

The manual: man ravlo
)";
}

std::string version_text() { return "ravlo " + std::string(release()) + "\n"; }

std::string unknown_argument_text(std::string_view argument) {
  return "ravlo: unknown argument '" + shown_argument(argument) +
         "'; 'ravlo --help' shows the usage\n";
}

std::string bad_argument_text(std::string_view problem) {
  return "ravlo: " + std::string(problem) + "; 'ravlo --help' shows the usage\n";
}

std::string note_text(std::string_view note) { return "ravlo: " + shown_argument(note) + "\n"; }

}  // namespace ravlo::program
