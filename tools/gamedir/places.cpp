#include "tools/gamedir/places.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "tools/gamedir/files.h"
#include "tools/gamedir/steam_vdf.h"
#include "tools/gamedir/text.h"

namespace ravlo::gamedir {
namespace {

// A lone "/" stays as it is, and "/usr/share//" becomes "/usr/share". add() needs this so that
// both spellings of a folder make one entry in seen_places_.
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool is_folder(const std::string& path) {
  // stat() follows symbolic links, so a link to a folder counts as a folder; a dangling link gives
  // false.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir() promises no order. Sorting keeps the results, and which of two duplicates comes
  // first, the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// "/" already ends in a slash; without its own case, "/" and "a" would give "//a".
std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entries of `folder` whose name is `name` in any case, as paths, sorted.
std::vector<std::string> entries_named(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  const std::string wanted = upper(name);
  for (const std::string& entry : names_in(folder)) {
    if (upper(entry) == wanted) found.push_back(joined(folder, entry));
  }
  return found;
}

// The folders at `relative` below `folder` ("steamapps/common"), each name in any case.
std::vector<std::string> folders_at(const std::string& folder, const std::string& relative) {
  // Goes down one level per name and keeps each folder that matches. For "steamapps/common" the
  // first round may leave both "SteamApps" and "steamapps", and the second looks for "common" in
  // each. A level without a match empties the list for good. An empty `relative` gives `folder`
  // back unchecked.
  std::vector<std::string> reached = {folder};
  for (const std::string& name : split(relative, '/')) {
    if (name.empty()) continue;
    std::vector<std::string> next;
    for (const std::string& at : reached) {
      for (const std::string& path : entries_named(at, name)) {
        if (is_folder(path)) next.push_back(path);
      }
    }
    reached = std::move(next);
  }
  return reached;
}

// The stores' files are small; a larger one is no store's file.
constexpr std::size_t kLargestStoreFile = 4 << 20;

// The re-release's own resource WADs, which hold no game: id1.wad, id1-res.wad and the
// like, id24res.wad and extras.wad.
bool is_rerelease_resource(const std::string& name) {
  const std::string big = upper(name);
  return (big.rfind("ID1", 0) == 0 && big.size() > 4 && big.ends_with(".WAD")) ||
         big == "ID24RES.WAD" || big == "EXTRAS.WAD";
}

class Searcher {
 public:
  explicit Searcher(const Environment& environment) : env_(environment) {}

  Search run() {
    distribution_places();
    steam_places();
    gog_places();
    for (const Place& place : places_) scan(place);
    // A plain return would copy the member. The move empties search_, so a Searcher serves for one
    // run.
    return std::move(search_);
  }

 private:
  // Notes a folder in `looked`, there or not, and queues it for scan() if it exists. The first
  // call for a path wins: a later one is dropped whole, even with other `subfolders` or `deeper`.
  // Empty names come from unset variables or gaps such as "a::b".
  void add(const std::string& folder, const std::string& origin, bool subfolders = false,
           std::vector<std::string> deeper = {}) {
    if (folder.empty()) return;
    const std::string clean = without_trailing_slash(folder);
    const bool there = is_folder(clean);
    // Compares paths as written. A folder also reached through a link may be queued twice;
    // seen_files_ then keeps its files from being listed again.
    if (!seen_places_.insert(clean).second) return;
    search_.looked.push_back({clean, origin, there});
    if (there) places_.push_back({clean, origin, subfolders, std::move(deeper)});
  }

  // Only the system's folders go below `root`; the home folder and the DOOMWAD folders are taken
  // as given.
  std::string system(const std::string& path) const { return env_.root + path; }

  // A store's file, whole; one that is there but cannot be (a FIFO, a device, a huge
  // file) is passed over, with its reason.
  FileText read_store_file(const std::string& path, const std::string& origin) {
    FileText file = read_small_file(path, kLargestStoreFile);
    if (!file.text && file.there) search_.skipped.push_back({path, origin, file.problem});
    return file;
  }

  // Empty when neither variable is set. Callers check for that, or for an empty home, first;
  // otherwise "/games/doom" at the top of the file system would be searched.
  std::string data_home() const {
    if (!env_.xdg_data_home.empty()) return env_.xdg_data_home;
    return env_.home.empty() ? "" : env_.home + "/.local/share";
  }

  std::string config_home() const {
    if (!env_.xdg_config_home.empty()) return env_.xdg_config_home;
    return env_.home.empty() ? "" : env_.home + "/.config";
  }

  // The folders the ports and Debian read, in the order the ports read them.
  void distribution_places() {
    add(env_.doomwaddir, "DOOMWADDIR");
    for (const std::string& folder : split(env_.doomwadpath, ':')) add(folder, "DOOMWADPATH");
    if (!env_.home.empty()) add(env_.home + "/.local/share/games/doom", "your data folder");
    // Without XDG_DATA_HOME this is the same path as the line above gives, and add() drops it.
    if (!data_home().empty()) add(data_home() + "/games/doom", "your data folder");
    add(system("/usr/local/share/games/doom"), "the system's folders");
    add(system("/usr/share/games/doom"), "the system's folders");
    add(system("/usr/share/doom"), "the system's folders");
    // With these defaults, three of the four folders made below are already noted above; only
    // /usr/local/share/doom is new.
    const std::string dirs =
        env_.xdg_data_dirs.empty() ? "/usr/local/share:/usr/share" : env_.xdg_data_dirs;
    for (const std::string& dir : split(dirs, ':')) {
      if (dir.empty()) continue;
      add(system(without_trailing_slash(dir)) + "/games/doom", "the system's folders");
      add(system(without_trailing_slash(dir)) + "/doom", "the system's folders");
    }
  }

  // Each Steam installation, each of its libraries, and in each the games' folders: the
  // original files in base/ (the 2024 re-release keeps DOOM II and Final DOOM in folders
  // of their own there) before the re-release's altered copies.
  void steam_places() {
    if (env_.home.empty()) return;
    const std::pair<std::string, std::string> roots[] = {
        {data_home() + "/Steam", "Steam"},
        {env_.home + "/.steam/root", "Steam"},
        {env_.home + "/.steam/steam", "Steam"},
        {env_.home + "/.steam/debian-installation", "Steam"},
        {env_.home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam", "Steam (Flatpak)"},
        {env_.home + "/snap/steam/common/.local/share/Steam", "Steam (Snap)"},
    };
    std::set<std::string> seen_libraries;
    for (const auto& [root, origin] : roots) {
      const bool there = is_folder(root);
      search_.looked.push_back({root, origin, there});
      if (!there) continue;
      std::vector<std::string> libraries = {root};
      for (const std::string& steamapps : folders_at(root, "steamapps")) {
        for (const std::string& vdf : entries_named(steamapps, "libraryfolders.vdf")) {
          for (std::string& library :
               steam_library_folders(read_store_file(vdf, origin).text.value_or(""))) {
            libraries.push_back(std::move(library));
          }
        }
      }
      for (const std::string& library : libraries) {
        char* real = ::realpath(library.c_str(), nullptr);
        const std::string key = real ? real : library;
        std::free(real);
        if (!seen_libraries.insert(key).second) continue;
        // A library on a disk that is not mounted is named, as a place looked in.
        if (library != root) search_.looked.push_back({library, origin, is_folder(library)});
        for (const std::string& common : folders_at(library, "steamapps/common")) {
          for (const char* game : {"Ultimate Doom", "Doom 2", "Final Doom"}) {
            for (const std::string& folder : folders_at(common, game)) {
              for (const std::string& base : folders_at(folder, "base")) add(base, origin, true);
              for (const std::string& rerelease : folders_at(folder, "rerelease")) {
                add(rerelease, origin, true);
              }
            }
          }
        }
      }
    }
  }

  // GOG's games: those Heroic installed, as its installed.json lists them, and those in
  // ~/GOG Games; DOOM II keeps its WADs in doom2/ and master/wads/.
  void gog_places() {
    if (env_.home.empty()) return;
    const std::vector<std::string> gog_deeper = {"master/wads"};
    const std::string lists[] = {
        config_home() + "/heroic/gog_store/installed.json",
        env_.home + "/.var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json",
    };
    for (const std::string& list : lists) {
      const FileText file = read_store_file(list, "GOG (Heroic)");
      const std::string text = file.text.value_or("");
      // One that is there but not read is named among the files passed over.
      search_.looked.push_back({list, "GOG (Heroic)", !text.empty() || (file.there && !file.text)});
      for (const std::string& folder : heroic_install_paths(text)) {
        add(folder, "GOG (Heroic)", true, gog_deeper);
      }
    }
    const std::string games = env_.home + "/GOG Games";
    search_.looked.push_back({games, "GOG Games", is_folder(games)});
    for (const std::string& name : names_in(games)) {
      const std::string folder = joined(games, name);
      if (is_folder(folder)) add(folder, "GOG Games", true, gog_deeper);
    }
  }

  static std::vector<std::string> heroic_install_paths(const std::string& text) {
    std::vector<std::string> paths;
    if (text.empty()) return paths;
    // The `false` turns off exceptions: damaged text, or text cut at the size limit, gives a
    // discarded value and so no paths.
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded()) return paths;
    const nlohmann::json* games = &list;
    // The array may be the whole document or stand under "installed". contains() must come first,
    // because operator[] on a const object requires the key to exist.
    if (list.is_object() && list.contains("installed")) games = &list["installed"];
    if (!games->is_array()) return paths;
    for (const nlohmann::json& game : *games) {
      if (!game.is_object()) continue;
      const auto path = game.find("install_path");
      if (path != game.end() && path->is_string()) paths.push_back(path->get<std::string>());
    }
    return paths;
  }

  void scan(const Place& place) {
    // For a GOG folder with doom2/ and master/wads/, the order is the folder's own files, then
    // those of doom2/ and master/, then those of master/wads/, which lies a level too deep for
    // `subfolders`.
    scan_folder(place.folder, place.origin);
    if (place.subfolders) {
      for (const std::string& name : names_in(place.folder)) {
        const std::string folder = joined(place.folder, name);
        if (is_folder(folder)) scan_folder(folder, place.origin);
      }
    }
    for (const std::string& relative : place.deeper) {
      for (const std::string& folder : folders_at(place.folder, relative)) {
        scan_folder(folder, place.origin);
      }
    }
  }

  void scan_folder(const std::string& folder, const std::string& origin) {
    for (const std::string& name : names_in(folder)) {
      const std::string path = joined(folder, name);
      struct stat status {};
      if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
      // A link and its target, or two hard links, share device and inode and count once. The file
      // is marked before the tests below, so a skipped one is reported once too.
      if (!seen_files_.insert({status.st_dev, status.st_ino}).second) continue;
      // The folder's name counts too: the whole path goes into the wrapper.
      if (path.find('\n') != std::string::npos) {
        search_.skipped.push_back(
            {path, origin, "a line break in its path, which no wrapper can hold"});
        continue;
      }
      if (is_rerelease_resource(name)) {
        search_.skipped.push_back({path, origin, "a resource WAD of the 2024 re-release"});
        continue;
      }
      const Identity identity = identify_file(path);
      if (identity.game) {
        // Only the pointer to the rule is kept, so the rules must outlive the Search.
        search_.iwads.push_back({path, origin, identity.game});
      } else {
        search_.skipped.push_back({path, origin, identity.problem});
      }
    }
  }

  // A reference, so the Environment must outlive the Searcher.
  const Environment& env_;
  Search search_;
  std::vector<Place> places_;
  std::set<std::string> seen_places_;
  // Inode numbers are unique only within one file system, hence the device in the key.
  std::set<std::pair<dev_t, ino_t>> seen_files_;
};

}  // namespace

Environment Environment::from_process() {
  // The values fill the members in the order Environment declares them. All are strings, so a
  // swapped pair would still compile.
  return {variable("HOME"),           variable("RAVLO_GAMEDIR_ROOT"), variable("DOOMWADDIR"),
          variable("DOOMWADPATH"),    variable("XDG_DATA_HOME"),      variable("XDG_DATA_DIRS"),
          variable("XDG_CONFIG_HOME")};
}

Search search_iwads(const Environment& environment) { return Searcher(environment).run(); }

}  // namespace ravlo::gamedir
