// Making the game directory: the port and the IWADs chosen, and the wrappers written in
// place of the ones made before, never over a file of the user's own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedir/command.h"
#include "tools/gamedir/files.h"
#include "tools/gamedir/iwad.h"
#include "tools/gamedir/netplay.h"
#include "tools/gamedir/places.h"
#include "tools/gamedir/switch_table.h"
#include "tools/gamedir/text.h"
#include "tools/gamedir/wrappers.h"

namespace ravlo::gamedir::cli {

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << kMe << ": " << message << '\n';
  throw Exit{1};
}

void warn(const std::string& message) { std::cerr << kMe << ": warning: " << message << '\n'; }

void note(const std::string& message) { std::cerr << kMe << ": " << message << '\n'; }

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

}  // namespace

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

}  // namespace ravlo::gamedir::cli
