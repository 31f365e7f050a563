// ravlo-gamedir: makes a game directory for Ravlo out of an installed source port.
//
//   ravlo-gamedir --list [--verbose]
//   ravlo-gamedir --switches
//   ravlo-gamedir [--port NAME|PATH] [--doom IWAD] [--doom2 IWAD] DIR
//
// DIR gets DOOM.EXE, DOOM2.EXE and SETUP.EXE: small scripts that start the port with an
// IWAD and Ravlo's DOS-era switches, each switch passed, dropped or translated as the
// switch table says for that port. See ravlo-gamedir(1).
#include <getopt.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedir/command.h"
#include "tools/gamedir/netplay.h"
#include "tools/gamedir/switch_table.h"

namespace {

using namespace ravlo::gamedir;
using namespace ravlo::gamedir::cli;

std::string usage() {
  const std::string me(kMe);
  return "Usage: " + me + " [--port NAME|PATH] [--doom IWAD] [--doom2 IWAD] DIR\n       " + me +
         " --list [--verbose]\n       " + me +
         " --switches\n"
         "Makes DIR a game directory for Ravlo: DOOM.EXE, DOOM2.EXE and SETUP.EXE that start an\n"
         "installed source port (" +
         ports_listed() +
         ") with an IWAD.\n"
         "  --port NAME|PATH  the port to use (default: the first of those found)\n"
         "  --doom IWAD       DOOM's IWAD: a path, or a game (doom, doom1, freedoom1) or\n"
         "                    a file name to look for\n"
         "  --doom2 IWAD      DOOM II's IWAD: a path, or a game (doom2, tnt, plutonia,\n"
         "                    freedoom2, freedm) or a file name to look for\n"
         "  --list            show the supported ports and the IWADs found, and which one\n"
         "                    each game takes (--verbose: also the files passed over and\n"
         "                    the places looked in)\n"
         "  --switches        show how each port gets Ravlo's switches\n"
         "See ravlo-gamedir(1).\n";
}

[[noreturn]] void usage_error() {
  std::cerr << usage();
  throw Exit{2};
}

// The options, each value given as the next word or after "=": --port NAME, --port=NAME.
enum OptionCode : int {
  kOperand = 1,  // a word that is not an option, in its place among them
  kHelp = 'h',
  kVerbose = 'v',
  kPort = 256,
  kDoom,
  kDoom2,
  kList,
  kSwitches,
  kVersion,
};
constexpr option kOptions[] = {
    {"port", required_argument, nullptr, kPort},
    {"doom", required_argument, nullptr, kDoom},
    {"doom2", required_argument, nullptr, kDoom2},
    {"list", no_argument, nullptr, kList},
    {"switches", no_argument, nullptr, kSwitches},
    {"verbose", no_argument, nullptr, kVerbose},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void unknown_option(const std::string& shown) {
  std::cerr << kMe << ": unknown option " << shown << " (see --help)\n";
  throw Exit{2};
}

// What getopt_long refused: a word that is no option, or a value given to one that takes none.
[[noreturn]] void refused_option(int code, const char* word) {
  for (const option& known : kOptions) {
    if (known.name != nullptr && known.val == code && code != 0) {
      std::cerr << kMe << ": --" << known.name << " takes no value (see --help)\n";
      throw Exit{2};
    }
  }
  if (code != 0) unknown_option(std::string("-") + static_cast<char>(code));
  unknown_option(word);
}

int run(int argc, char** argv) {
  Choices choices;
  bool verbose = false;
  int lists = 0, switch_tables = 0;
  std::vector<std::string> operands;
  opterr = 0;
  // "-": words that are not options come back in their place, whatever POSIXLY_CORRECT says;
  // ":": a missing value is told apart from an unknown option.
  int code = 0;
  while ((code = getopt_long(argc, argv, "-:hv", kOptions, nullptr)) != -1) {
    switch (code) {
      case kOperand:
        if (std::string_view(optarg) == "-") unknown_option(optarg);
        operands.emplace_back(optarg);
        break;
      case kHelp:
        std::cout << usage();
        return 0;
      case kVersion:
        std::cout << kMe << ' ' << RAVLO_RELEASE << '\n';
        return 0;
      case kVerbose:
        verbose = true;
        break;
      case kList:
        ++lists;
        break;
      case kSwitches:
        ++switch_tables;
        break;
      case kPort:
        choices.port = optarg;
        break;
      case kDoom:
        choices.doom = optarg;
        break;
      case kDoom2:
        choices.doom2 = optarg;
        break;
      case ':':
        usage_error();
      default:
        refused_option(optopt, argv[optind - 1]);
    }
  }
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);  // after "--"
  if (lists + switch_tables > 0) {
    if (lists + switch_tables > 1 || !operands.empty() || (switch_tables > 0 && verbose)) {
      usage_error();
    }
    if (lists > 0) {
      list(verbose);
    } else {
      std::cout << switches_markdown();
    }
    return 0;
  }
  if (verbose || operands.size() > 1) usage_error();
  if (operands.empty()) {
    std::cerr << kMe << ": DIR is missing: name the game directory to make\n";
    usage_error();
  }
  choices.game_dir = operands.front();
  if (choices.game_dir.empty()) usage_error();
  make_game_dir(choices);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What a wrapper runs for -NET (ravlo-gamedir(1), NETWORK GAMES).
  if (argc > 1 && std::string_view(argv[1]) == "--net-game") {
    return net_game_main(std::vector<std::string>(argv + 2, argv + argc));
  }
  try {
    const int status = run(argc, argv);
    std::cout << std::flush;
    if (!std::cout) {
      std::cerr << kMe << ": cannot write to standard output\n";
      return 1;
    }
    return status;
  } catch (const Exit& exit) {
    std::cout << std::flush;
    return exit.status;
  }
}
