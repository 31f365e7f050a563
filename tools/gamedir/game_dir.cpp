// ravlo-gamedir: makes a game directory for Ravlo out of an installed source port.
//
//   ravlo-gamedir --list [--verbose]
//   ravlo-gamedir --switches
//   ravlo-gamedir [--port NAME|PATH] [--doom IWAD] [--doom2 IWAD] DIR
//
// DIR gets DOOM.EXE, DOOM2.EXE and SETUP.EXE: small scripts that start the port with an
// IWAD and Ravlo's DOS-era switches, each switch passed, dropped or translated as the
// switch table says for that port. See ravlo-gamedir(1).
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedir/files.h"
#include "tools/gamedir/iwad.h"
#include "tools/gamedir/netplay.h"
#include "tools/gamedir/places.h"
#include "tools/gamedir/switch_table.h"
#include "tools/gamedir/text.h"
#include "tools/gamedir/wrappers.h"

namespace {

using namespace ravlo::gamedir;

constexpr std::string_view kMe = "ravlo-gamedir";

// Ends the program with `status`; main catches it, so that everything is cleaned up.
struct Exit {
  int status;
};

std::string ports_listed(std::string_view separator = " ") {
  std::string out;
  for (std::string_view port : supported_ports()) {
    if (!out.empty()) out += separator;
    out += port;
  }
  return out;
}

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

[[noreturn]] void fail(const std::string& message) {
  std::cerr << kMe << ": " << message << '\n';
  throw Exit{1};
}

void warn(const std::string& message) { std::cerr << kMe << ": warning: " << message << '\n'; }

void note(const std::string& message) { std::cerr << kMe << ": " << message << '\n'; }

[[noreturn]] void usage_error() {
  std::cerr << usage();
  throw Exit{2};
}

std::string dir_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string here = variable("PWD");
  struct stat logical {
  }, physical{};
  if (here.empty() || here[0] != '/' || ::stat(here.c_str(), &logical) != 0 ||
      ::stat(".", &physical) != 0 || logical.st_ino != physical.st_ino ||
      logical.st_dev != physical.st_dev) {
    char* real = ::getcwd(nullptr, 0);
    here = real ? real : ".";
    std::free(real);
  }
  return here + "/" + path;
}

bool is_executable_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Folders searched for ports: PATH, then the games folders.
std::vector<std::string> port_folders() {
  std::vector<std::string> folders = split(variable("PATH"), ':');
  const std::string root = variable("RAVLO_GAMEDIR_ROOT");
  folders.push_back(root + "/usr/games");
  folders.push_back(root + "/usr/local/games");
  return folders;
}

// Every executable `name` in the port folders, each path once.
std::vector<std::string> find_programs(std::string_view name) {
  std::vector<std::string> found;
  std::set<std::string> seen;
  for (std::string folder : port_folders()) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (folder.empty()) continue;
    const std::string path = folder + "/" + std::string(name);
    if (is_executable_file(path) && seen.insert(path).second) found.push_back(path);
  }
  return found;
}

// The IWADs of a family in the order they are taken: by the preference of their game,
// then in the order they were found.
std::vector<const FoundIwad*> in_preference(const Search& search, Family family) {
  std::vector<const FoundIwad*> order;
  for (const GameRule* rule : preference_order(family)) {
    for (const FoundIwad& iwad : search.iwads) {
      if (iwad.game == rule) order.push_back(&iwad);
    }
  }
  return order;
}

// "A, B and C" (or "A, B or C").
std::string titles_of(const std::vector<std::string>& titles, std::string_view last = " and ") {
  std::string out;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (i > 0) out += i + 1 == titles.size() ? last : ", ";
    out += titles[i];
  }
  return out;
}

// Why the first of `order` is the one its game's executable takes.
std::string why_taken(const std::vector<const FoundIwad*>& order) {
  const GameRule* taken = order.front()->game;
  std::vector<std::string> others;
  int copies = 0;
  for (const FoundIwad* iwad : order) {
    if (iwad->game == taken) {
      ++copies;
    } else if (std::find(others.begin(), others.end(), iwad->game->title) == others.end()) {
      others.emplace_back(iwad->game->title);
    }
  }
  std::string why;
  if (order.size() == 1) {
    why = "the only " + std::string(family_name(taken->family)) + " IWAD found";
  } else if (!others.empty()) {
    why = "ahead of " + titles_of(others);
  }
  if (copies > 1) {
    if (!why.empty()) why += "; ";
    why += "the first found of its " + std::to_string(copies) + " copies";
  }
  return why;
}

void list(bool verbose) {
  std::cout << "Source ports:\n";
  bool found = false;
  for (std::string_view port : supported_ports()) {
    for (const std::string& path : find_programs(port)) {
      std::string name(port);
      name.resize(std::max<std::size_t>(name.size(), 15), ' ');
      std::cout << "  " << name << ' ' << path << '\n';
      found = true;
    }
  }
  if (!found) std::cout << "  (none of " << ports_listed() << " found)\n";

  const Search search = search_iwads(Environment::from_process());
  std::cout << "IWADs:\n";
  for (Family family : {Family::kDoom, Family::kDoom2}) {
    const std::vector<const FoundIwad*> order = in_preference(search, family);
    std::string game(family_name(family));
    game.resize(8, ' ');  // the paths of both games in one column
    for (const FoundIwad* iwad : order) {
      std::cout << "  " << game << ' ' << iwad->path << "\n           " << iwad->game->title
                << ", in " << iwad->origin;
      if (iwad == order.front()) {
        std::cout << "; " << executable_of(family) << " takes it, " << why_taken(order);
      }
      std::cout << '\n';
    }
    if (order.empty() && !search.iwads.empty()) {
      std::cout << "  " << game << " (none found: no " << executable_of(family)
                << " would be made)\n";
    }
  }
  if (search.iwads.empty()) std::cout << "  (none found)\n";
  if (verbose && !search.skipped.empty()) {
    std::cout << "Passed over:\n";
    for (const SkippedFile& file : search.skipped) {
      std::cout << "  " << file.path << "\n           " << file.reason << ", in " << file.origin
                << '\n';
    }
  }
  if (verbose || search.iwads.empty()) {
    std::cout << "Looked in:\n";
    for (const Looked& place : search.looked) {
      std::cout << "  " << place.where << " (" << place.origin << (place.there ? "" : ", not there")
                << ")\n";
    }
  }
}

struct Choices {
  std::string port, doom, doom2, game_dir;
};

struct Port {
  std::string name, program;
};

// Packages that install a supported port under the port's own name, not the package's:
// the package's name is taken for the port.
struct PackageName {
  std::string_view package, port, why;
  std::string_view upstream;  // the program the package's name once stood for
};
constexpr PackageName kPackageNames[] = {
    {"prboom-plus", "dsda-doom", "Debian's prboom-plus package installs dsda-doom", "PrBoom+"},
};

const PackageName* package_named(std::string_view choice) {
  for (const PackageName& package : kPackageNames) {
    if (package.package == choice) return &package;
  }
  return nullptr;
}

Port resolve_port(const std::string& choice) {
  if (choice.empty()) {
    for (std::string_view port : supported_ports()) {
      const std::vector<std::string> programs = find_programs(port);
      if (!programs.empty()) return {std::string(port), absolute(programs.front())};
    }
    fail("no supported source port found (" + ports_listed() +
         ") on PATH, in /usr/games or /usr/local/games; install one or name it with --port");
  }
  std::string name = base_name(choice);
  const PackageName* package = package_named(choice);
  if (package != nullptr) {
    note(choice + " is taken as " + std::string(package->port) + " (" + std::string(package->why) +
         ")");
    name = package->port;
  }
  bool supported = false;
  for (std::string_view port : supported_ports()) supported = supported || port == name;
  if (!supported) fail(choice + " is not a supported port (supported: " + ports_listed() + ")");
  if (choice.find('/') != std::string::npos) {
    const std::string program = absolute(choice);
    if (::access(program.c_str(), X_OK) != 0) {
      warn(program + " is not installed; the wrappers say so until it is");
    }
    return {name, program};
  }
  const std::vector<std::string> programs = find_programs(name);
  if (programs.empty()) {
    std::string why = name + " is not found on PATH, in /usr/games or /usr/local/games";
    // A program of the package's name is the older port that the name once stood for.
    const std::vector<std::string> older =
        package != nullptr ? find_programs(choice) : std::vector<std::string>{};
    if (!older.empty()) {
      why += " (" + older.front() + " is " + std::string(package->upstream) +
             " itself, which is not supported)";
    }
    fail(why);
  }
  return {name, absolute(programs.front())};
}

struct ChosenIwad {
  std::string path;
  int complevel = 2;
};

// The compatibility level of a file that cannot be identified (one named by its path that
// is not there yet, say): Final DOOM's for its two names, else the family's.
int complevel_by_name(const std::string& path, Family family) {
  const std::string name = lower(base_name(path));
  if (name == "tnt.wad" || name == "plutonia.wad") return 4;
  return family == Family::kDoom2 ? 2 : 3;
}

// An IWAD of the other family, taken for `family` because the user named it.
void warn_other_game(const std::string& shown, const GameRule& game, Family family) {
  warn(shown + " is " + std::string(game.title) + ", an IWAD of " +
       std::string(family_name(game.family)) + "; " + std::string(executable_of(family)) +
       " uses it as asked");
}

// The IWAD for a family: `choice` a path, a game or a file name, or empty for the one the
// order of preference gives. Nothing when there is none.
std::optional<ChosenIwad> resolve_iwad(const std::string& choice, Family family,
                                       const Search& search) {
  const std::string exe(executable_of(family));
  if (choice.find('/') != std::string::npos) {
    const std::string path = absolute(choice);
    if (::access(choice.c_str(), R_OK) != 0) {
      warn(choice + " is not there; the wrapper says so until it is");
      return ChosenIwad{path, complevel_by_name(path, family)};
    }
    const Identity identity = identify_file(path);
    if (identity.game == nullptr) {
      warn(choice + " is not an IWAD of DOOM or DOOM II (" + identity.problem + "); " + exe +
           " uses it as asked");
      return ChosenIwad{path, complevel_by_name(path, family)};
    }
    if (identity.game->family != family) warn_other_game(choice, *identity.game, family);
    return ChosenIwad{path, identity.game->complevel};
  }
  const std::vector<const FoundIwad*> order = in_preference(search, family);
  if (choice.empty()) {
    if (order.empty()) return std::nullopt;
    return ChosenIwad{absolute(order.front()->path), order.front()->game->complevel};
  }
  const std::string key = lower(choice);
  for (const FoundIwad* iwad : order) {
    for (std::string_view game_key : iwad->game->keys) {
      if (game_key == key) return ChosenIwad{absolute(iwad->path), iwad->game->complevel};
    }
  }
  // A file name: of this family's IWADs first; one of the other family's only as asked.
  const auto named = [&](const FoundIwad& iwad) { return lower(base_name(iwad.path)) == key; };
  for (const FoundIwad* iwad : order) {
    if (named(*iwad)) return ChosenIwad{absolute(iwad->path), iwad->game->complevel};
  }
  for (const FoundIwad& iwad : search.iwads) {
    if (!named(iwad)) continue;
    warn_other_game(iwad.path, *iwad.game, family);
    return ChosenIwad{absolute(iwad.path), iwad.game->complevel};
  }
  return std::nullopt;
}

// Why `choice` gives no IWAD for `family`: none found, or a game of the other family.
std::string not_found(const std::string& choice, Family family) {
  std::string why = "no IWAD named " + choice + " found for " + std::string(executable_of(family));
  const std::string key = lower(choice);
  for (const GameRule& rule : game_rules()) {
    if (rule.family == family ||
        std::find(rule.keys.begin(), rule.keys.end(), key) == rule.keys.end()) {
      continue;
    }
    return why + " (" + choice + " is a game of " + std::string(family_name(rule.family)) + ": " +
           (rule.family == Family::kDoom ? "--doom " : "--doom2 ") + choice + ")";
  }
  return why;
}

void check_path(const std::string& path) {
  if (path.find('\n') != std::string::npos) {
    fail("a path with a line break cannot be used: " + path);
  }
}

bool exists_or_link(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Whether `path` is a wrapper this command made: a regular file itself (no link) with the
// marker among its first lines.
bool is_ours(const std::string& path) {
  const std::optional<std::string> start = read_start_of(path, 4096);
  if (!start) return false;
  std::size_t at = 0;
  for (int i = 0; i < 3 && at < start->size(); ++i) {
    std::size_t end = start->find('\n', at);
    if (end == std::string::npos) end = start->size();
    if (std::string_view(*start).substr(at, end - at) == kMarker) return true;
    at = end + 1;
  }
  return false;
}

[[noreturn]] void put_there_meanwhile(const std::string& path, const Replacing& replacing) {
  std::cerr << kMe << ": " << path
            << " is in the way: ravlo-gamedir did not make it, so it is kept (it was put there "
               "while the directory was being made)\n";
  if (!replacing.moved_to.empty()) {
    std::cerr << kMe << ": it could not be put back: it is now at " << replacing.moved_to << '\n';
  }
  throw Exit{1};
}

void make_directories(const std::string& path) {
  std::string sofar;
  std::size_t at = 0;
  while (at != std::string::npos) {
    at = path.find('/', at + 1);
    sofar = path.substr(0, at);
    if (sofar.empty()) continue;
    if (::mkdir(sofar.c_str(), 0777) != 0 && errno != EEXIST) {
      fail("cannot make " + sofar + ": " + std::strerror(errno));
    }
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    fail("cannot make " + path + ": it is not a directory");
  }
}

// Writes `text` beside `path` and moves it there whole, so that no wrapper is left half made.
void write_wrapper(const std::string& path, const std::string& text) {
  std::string temporary = dir_name(path) + "/.ravlo-gamedir.XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail("cannot write in " + dir_name(path) + ": " + std::strerror(errno));
  std::size_t done = 0;
  bool written = true;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  int error = errno;
  if (written && ::fchmod(fd, 0755) != 0) {
    written = false;
    error = errno;
  }
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  // What is there is replaced only if it is still one of ours, checked as it is replaced:
  // a file of the user's own may have been put there since the first look.
  const Replacing replacing = written ? put_in_place(temporary, path, is_ours) : Replacing{};
  if (!written || replacing.result == Replacing::kFailed) {
    ::unlink(temporary.c_str());
    fail("cannot write " + path + ": " + std::strerror(written ? replacing.error : error));
  }
  if (replacing.result == Replacing::kInTheWay) put_there_meanwhile(path, replacing);
}

std::string game_titles(Family family) {
  std::vector<std::string> titles;
  for (const GameRule* rule : preference_order(family)) titles.emplace_back(rule->title);
  return titles_of(titles, " or ");
}

void make_game_dir(const Choices& choices) {
  const Port port = resolve_port(choices.port);
  const bool any_name_to_find =
      choices.doom.find('/') == std::string::npos || choices.doom2.find('/') == std::string::npos;
  const Search search = any_name_to_find ? search_iwads(Environment::from_process()) : Search{};
  const std::optional<ChosenIwad> doom = resolve_iwad(choices.doom, Family::kDoom, search);
  if (!doom && !choices.doom.empty()) fail(not_found(choices.doom, Family::kDoom));
  const std::optional<ChosenIwad> doom2 = resolve_iwad(choices.doom2, Family::kDoom2, search);
  if (!doom2 && !choices.doom2.empty()) fail(not_found(choices.doom2, Family::kDoom2));
  std::string setup;
  if (port.name == "chocolate-doom") setup = dir_name(port.program) + "/chocolate-setup";
  if (port.name == "crispy-doom") setup = dir_name(port.program) + "/crispy-setup";
  const std::string& game_dir = choices.game_dir;
  for (const std::string* path : {&game_dir, &port.program}) check_path(*path);
  if (doom) check_path(doom->path);
  if (doom2) check_path(doom2->path);

  std::vector<std::string> in_the_way;
  for (const char* exe : {"DOOM.EXE", "DOOM2.EXE", "SETUP.EXE"}) {
    const std::string path = game_dir + "/" + exe;
    if (exists_or_link(path) && !is_ours(path)) in_the_way.push_back(path);
  }
  if (!in_the_way.empty()) {
    for (const std::string& path : in_the_way) {
      std::cerr << kMe << ": " << path
                << " is in the way: ravlo-gamedir did not make it, so it is kept\n";
    }
    std::cerr << kMe << ": nothing written; move those files away or choose another directory\n";
    throw Exit{1};
  }

  make_directories(game_dir);
  int made = 0;
  for (Family family : {Family::kDoom, Family::kDoom2}) {
    const std::string exe(executable_of(family));
    const std::string game(family_name(family));
    const std::optional<ChosenIwad>& iwad = family == Family::kDoom ? doom : doom2;
    const std::string path = game_dir + "/" + exe;
    if (!iwad) {
      std::cout << exe << ": not made: no " << game << " IWAD found (" << game_titles(family)
                << "); Ravlo reports " << game << " missing\n";
      if (is_ours(path)) {
        bool removed = false;
        const Replacing replacing = remove_if_ours(path, is_ours, removed);
        if (replacing.result == Replacing::kFailed) {
          fail("cannot remove " + path + ": " + std::strerror(replacing.error));
        }
        if (!replacing.moved_to.empty()) put_there_meanwhile(path, replacing);
        if (removed) std::cout << exe << ": the one made before is removed\n";
      }
      continue;
    }
    write_wrapper(path, game_wrapper_text({exe, port.name, port.program, iwad->path,
                                           iwad->complevel, own_program_path()}));
    std::cout << exe << ": " << port.name << " (" << port.program << ") with " << iwad->path
              << '\n';
    ++made;
  }
  write_wrapper(game_dir + "/SETUP.EXE", setup_wrapper_text(port.name, setup));
  if (!setup.empty()) {
    std::cout << "SETUP.EXE: " << base_name(setup) << " (" << setup << ")\n";
  } else {
    std::cout << "SETUP.EXE: says that " << port.name << " has no setup program\n";
  }
  std::cout << std::flush;
  if (made == 0) fail("no IWAD found for either game; name one with --doom or --doom2");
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
