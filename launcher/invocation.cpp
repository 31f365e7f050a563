/*
 * Turns the words of the command line into one Invocation and builds the texts that answer it. The
 * words are copied and handed to getopt_long, whose place in them is the global optind; value_of
 * moves the same counter on when it takes a separate word as a value, so two readings must not run
 * at the same time. The first mistake found ends the reading and discards what was gathered.
 * Requests that replace the full screen are weighed against each other only after the last word,
 * so their order does not matter.
 */
#include "launcher/invocation.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/dos/quoting.h"

namespace ravlo::program {

namespace {

// The argument with its control characters escaped, so that it cannot drive the terminal.
std::string shown_argument(std::string_view argument) {
  std::string shown;
  const auto escape = [&shown](char c) {
    // Four characters and the closing NUL are needed, as in \x1B.
    char escaped[8];
    // Without the cast a negative char would be widened with its sign, and byte 9B would print as
    // FFFFFF9B where char is signed.
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
    shown += escaped;
  };
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const auto byte = static_cast<unsigned char>(argument[i]);
    // Such a control takes two bytes in UTF-8: C2 9B is shown as \xC2\x9B. The second escape moves
    // i on, so that the loop does not look at that byte again.
    if (dos::is_utf8_c1_control(argument, i)) {
      escape(argument[i]);
      escape(argument[++i]);
    } else if (byte < 0x20 || byte == 0x7F) {
      escape(argument[i]);
    } else {
      // Other bytes pass unchanged, so accented letters stay readable. A backslash passes too: the
      // result is for reading, not for turning back into the argument.
      shown += argument[i];
    }
  }
  return shown;
}

}  // namespace

bool valid_memory_name(std::string_view name) {
  // The test for empty comes first because front() needs a character. Refusing a leading dot also
  // rules out "." and "..".
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (const char c : name) {
    // Plain ASCII ranges, so the answer does not change with the locale. A slash and the bytes of
    // non-ASCII letters are refused, which keeps the name a single path component.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

namespace {

// Numbering from 256 keeps these apart from character codes, such as the '?' that getopt_long
// returns for an error.
enum Option : int {
  kHelpOption = 256,
  kVersionOption,
  kPrintOption,
  kRememberOption,
  kForgetOption,
  kScreenReaderOption,
};

// Every option by its whole name: an abbreviation ("--rem") is not taken, so that a script's
// command line keeps its meaning when an option is added.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {"print", optional_argument, nullptr, kPrintOption},
    {"remember", optional_argument, nullptr, kRememberOption},
    {"forget", optional_argument, nullptr, kForgetOption},
    {"screen-reader", no_argument, nullptr, kScreenReaderOption},
    {nullptr, 0, nullptr, 0},
};

// Whether `argument` ("--name" or "--name=VALUE") spells out the option's whole name.
bool whole_name(std::string_view argument, const option& chosen) {
  // For "--print=sh" the '=' is at 7, so 5 characters from position 2 give "print". Without '='
  // the count is huge and substr stops at the end. The argument must have at least two characters,
  // which a matched long option has.
  const std::string_view written = argument.substr(2, argument.find('=') - 2);
  return written == chosen.name;
}

// The value of the option getopt_long has just read: "--option=VALUE", or the next word
// ("--option VALUE") when that is no option, as Ravlo takes no other words; nullopt for none.
std::optional<std::string_view> value_of(const std::vector<std::string>& texts, int& next) {
  // "--print=" gives an empty value here, not none, so the default is not used and the caller
  // refuses it.
  if (optarg != nullptr) return optarg;
  const auto at = static_cast<std::size_t>(next);
  // getopt_long takes only an attached value for an optional argument, so the separate word is
  // looked for here. One that starts with '-' is left to be read as an option.
  if (at < texts.size() && !texts[at].starts_with('-')) {
    // Moves optind past the value; otherwise the next getopt_long call would stop at it and it
    // would be reported as unknown.
    ++next;
    return texts[at];
  }
  return std::nullopt;
}

}  // namespace

bool screen_reader_wanted(const char* value) {
  // Only the exact text "0" turns it off: "00" and "no" both ask for the mode.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

Invocation read_invocation(const std::vector<std::string_view>& arguments) {
  Invocation invocation;
  bool help = false;
  bool version = false;
  bool forget = false;
  // Starts from a fresh Invocation, so that no option read before the mistake reaches the caller.
  const auto bad = [](std::string problem) {
    Invocation mistake;
    mistake.request = Invocation::Request::kBadArgument;
    mistake.problem = std::move(problem);
    return mistake;
  };
  const auto unknown = [](std::string_view argument) {
    Invocation mistake;
    mistake.request = Invocation::Request::kUnknownArgument;
    mistake.unknown_argument = std::string(argument);
    return mistake;
  };
  // getopt_long reads C strings, the program's name first.
  std::vector<std::string> texts{"ravlo"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of texts, so texts must not grow or change from here on.
  // Views from value_of depend on it as well.
  for (std::string& text : texts) argv.push_back(text.data());
  // The closing null pointer follows the convention of main's argv and is not counted in argc.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());
  // "+": the options end at the first word that is none, which Ravlo then names as not
  // understood; 0: getopt_long starts afresh, as for every call; no messages of its own.
  optind = 0;
  opterr = 0;
  for (;;) {
    // Taken before the call, which moves optind on. At the first round optind is 0 and the first
    // word to read is 1, after the program's name.
    const int at = std::max(optind, 1);
    // Ravlo takes no operands, so "--" ends nothing: it is not understood.
    if (at < argc && texts[static_cast<std::size_t>(at)] == "--") return unknown("--");
    // Stays -1 unless a long option is matched, which the check below relies on before it uses the
    // table.
    int index = -1;
    const int chosen = ::getopt_long(argc, argv.data(), "+", kOptions, &index);
    // Either the words are used up or a word that is no option was met; the test after the loop
    // tells which.
    if (chosen == -1) break;
    const std::string_view argument = texts[static_cast<std::size_t>(at)];
    // '?' covers unknown options and a value given to one that takes none, as in "--help=1".
    // "--rem" gets past getopt_long as a unique abbreviation and is stopped by whole_name, which
    // comes last because it needs a valid index.
    if (chosen == '?' || index < 0 || !whole_name(argument, kOptions[index])) {
      return unknown(argument);
    }
    switch (chosen) {
      case kHelpOption:
        help = true;
        break;
      case kVersionOption:
        version = true;
        break;
      case kPrintOption: {
        const std::string_view form = value_of(texts, optind).value_or("dos");
        if (form != "dos" && form != "sh") {
          std::string problem = "'";  // built up in steps, as below
          problem += shown_argument(form);
          problem += "' is no form of --print: it takes dos (the default) or sh";
          return bad(problem);
        }
        // Repeating the same form is accepted: "--print --print=dos" passes, "--print --print=sh"
        // does not. Until the first --print there is nothing to compare with.
        if (invocation.print && invocation.print_for_shell != (form == "sh")) {
          return bad("--print is given two different forms");
        }
        invocation.print = true;
        invocation.print_for_shell = form == "sh";
        break;
      }
      case kScreenReaderOption:
        invocation.screen_reader = true;
        break;
      case kRememberOption:
      case kForgetOption: {
        const bool remember = chosen == kRememberOption;
        const std::string_view name = value_of(texts, optind).value_or(kDefaultMemoryName);
        if (!valid_memory_name(name)) {
          // Built up in steps: GCC 12 takes "'" + a temporary for an overlapping copy.
          std::string problem = "'";
          problem += shown_argument(name);
          problem +=
              "' cannot name remembered choices: use 1 to 64 letters, digits, '-', '_' and "
              "'.', not starting with '.'";
          return bad(problem);
        }
        // An empty string means not asked for, which works because a valid name is never empty.
        // "--remember --remember=last" names the same memory twice and passes; two different names
        // do not.
        std::string& kept = remember ? invocation.remember : invocation.forget;
        if (!kept.empty() && kept != name) {
          return bad(std::string(remember ? "--remember" : "--forget") +
                     " is given two different names");
        }
        kept = std::string(name);
        forget = forget || !remember;
        break;
      }
      default:
        // An option added to kOptions without a case of its own ends up here.
        return unknown(argument);
    }
  }
  // In "--print sh extra" the value sh has been consumed, so "extra" is the word named.
  if (optind < argc) return unknown(texts[static_cast<std::size_t>(optind)]);
  // Help wins over version, and version over forget. The conflicts of --forget are tested only in
  // its own branch, so "--help --forget --print" still shows the help, while a mistake found in
  // the loop has already returned.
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
  // With none of the three the request is still kRun, carrying the print, remember and
  // screen-reader choices.
  return invocation;
}

// The caller gets a view, so the macro must stand for text that lasts as long as the program.
std::string_view release() { return RAVLO_RELEASE; }

// A raw literal: backslashes stand as typed, and a closing parenthesis directly followed by a
// double quote would end it. The defaults "last" and dos are written out here and must be changed
// together with kDefaultMemoryName and read_invocation.
std::string usage_text() {
  return R"(Usage: ravlo [--print[=FORM]] [--remember[=NAME]] [--screen-reader]
       ravlo --forget[=NAME]
       ravlo [--help | --version]

Ravlo is a full-screen front end for DOOM and DOOM II in an 80 x 25 text screen,
used with the keyboard and the mouse. Start it in the directory that holds the
game (DOOM.EXE or DOOM2.EXE): it asks which game, sets the launch options in its
dialogs and runs the game. With no arguments it starts the full screen and
keeps no files of its own. WAD files dragged onto the terminal in the extra
WAD dialog go into its slots.

Ctrl+C asks whether to end Ravlo, as its Exit button does; Ctrl+Z suspends it
(the shell's fg brings it back).

  --print[=FORM]
               the run button writes the game's command line and a newline to
               standard output instead of running the game, and Ravlo ends
               with status 0; any other end prints nothing and has status 1.
               FORM dos (the default): the DOS command line, as the command
               interpreter would get it, trailing blank included (-FILE C:\...).
               FORM sh: a line a POSIX shell runs as it stands, starting what
               the interpreter would: the game's program and every argument
               quoted for sh, DOS paths as host paths, in the game directory;
               with COMSPEC set, COMSPEC with /C and the DOS command line.
               Standard output may then be a pipe or a file: Ravlo draws on the
               terminal (/dev/tty), as in  cmd=$(ravlo --print)  or
               ravlo --print=sh > mygame.sh
  --remember[=NAME]
               start with the choices last saved under NAME (default "last")
               for this game directory, and save them when the game is run;
               kept in $XDG_STATE_HOME/ravlo (default ~/.local/state/ravlo)
  --forget[=NAME]
               remove the choices saved under NAME (default "last") for this
               game directory, and exit
               (FORM and NAME may also be the next argument:  --remember coop)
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
  TERM         the terminal type (terminfo); the screen needs 80 x 25 cells; an
               xterm-like type the host has no entry for (xterm-kitty, foot,
               alacritty, ...) is drawn as xterm-256color
  COLORTERM    "truecolor" or "24bit" tells of direct colour
  RAVLO_COLORS the colour depth to use: truecolor (or 24bit), 256, 16, 8 or
               mono; unset: found from the terminal
  NO_COLOR     set and not empty: the look of a terminal without colour,
               unless RAVLO_COLORS chooses a depth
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

// The problem is printed as given. Whoever builds it must escape words from outside first, as
// read_invocation does with shown_argument.
std::string bad_argument_text(std::string_view problem) {
  return "ravlo: " + std::string(problem) + "; 'ravlo --help' shows the usage\n";
}

// The whole note is escaped, so a newline inside it becomes \x0A and the note stays on one line.
std::string note_text(std::string_view note) { return "ravlo: " + shown_argument(note) + "\n"; }

}  // namespace ravlo::program
