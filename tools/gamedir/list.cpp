// --list, and what it shows: the supported ports installed and the IWADs found, in the
// order each game takes them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedir/command.h"
#include "tools/gamedir/iwad.h"
#include "tools/gamedir/places.h"
#include "tools/gamedir/switch_table.h"
#include "tools/gamedir/text.h"

namespace ravlo::gamedir::cli {

std::string ports_listed(std::string_view separator) {
  std::string out;
  for (std::string_view port : supported_ports()) {
    if (!out.empty()) out += separator;
    out += port;
  }
  return out;
}

namespace {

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

}  // namespace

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
std::string titles_of(const std::vector<std::string>& titles, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (i > 0) out += i + 1 == titles.size() ? last : ", ";
    out += titles[i];
  }
  return out;
}

namespace {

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

}  // namespace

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

}  // namespace ravlo::gamedir::cli
