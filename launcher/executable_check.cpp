#include "launcher/executable_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "launcher/listing.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/signals/signals.h"

namespace ravlo::program {
namespace {

// Removes the listing file however the check ends, also when the interpreter fails, but only
// while the name is still the file the check made: whatever was put there since (a link, a
// directory, another file) is someone else's.
class RemoveWhenDone {
 public:
  explicit RemoveWhenDone(ListingName& listing) : listing_(listing) {}
  ~RemoveWhenDone() {
    remove_own_listing(listing_);
    signals::forget_own_file();
  }
  RemoveWhenDone(const RemoveWhenDone&) = delete;
  RemoveWhenDone& operator=(const RemoveWhenDone&) = delete;

 private:
  ListingName& listing_;
};

}  // namespace

ExecutableListing list_executable(dos::FileSystem& files, dos::CommandRunner& interpreter,
                                  std::string_view executable) {
  ExecutableListing result;
  std::string& problem = result.problem;
  const std::string program(executable);
  // Where the DOS view cannot name the directory the user started in, the check would list
  // and write somewhere else: nothing is written, and the message says why.
  if (!files.current_directory_problem().empty()) {
    problem = "! The current directory cannot be used: " + files.current_directory_problem() + " !";
    return result;
  }
  const std::optional<std::string> host_directory = files.to_host(files.current_directory());
  if (!host_directory) {
    problem = "! The current directory " + files.current_directory() + " cannot be listed !";
    return result;
  }
  std::set<std::string> taken;
  if (!interpreter.names_files_exactly())
    taken = listing_names_in(files, files.current_directory());
  ListingName reserved = reserve_listing_name(*host_directory, taken, executable.size());
  const std::string& name = reserved.name;
  const auto not_written = [&](const std::string& why) {
    return "! The listing of " + program + " could not be written into " + name +
           " in the current directory: " + why + " !";
  };
  if (name.empty()) {
    problem = "! No name is free for the listing of " + program + " in the current directory !";
    return result;
  }
  if (!reserved.error.empty()) {
    problem = not_written(reserved.error);
    return result;
  }
  // The listing comes and goes again: a reading of the directory from before stays in use.
  const dos::FileSystem::OwnFile own_listing = files.own_file(files.current_directory(), name);
  const std::string& listing = reserved.path;
  const RemoveWhenDone remove(reserved);
  interpreter.run("dir " + program + " /b > " + name);

  const ListingFile read = read_listing_file(listing, executable.size());
  if (!interpreter.output_error().empty()) {
    problem = not_written(interpreter.output_error());
  } else if (!read.error.empty()) {
    problem = "! The listing of " + program + " could not be read back from " + name +
              " in the current directory: " + read.error + " !";
  } else if (read.listing.text == placeholder(executable.size()).substr(0, executable.size())) {
    problem = not_written("the command interpreter wrote nothing into it");
  } else if (read.listing.too_short) {
    problem = "! The listing of " + program + " in " + name + " is shorter than the name itself !";
  } else {
    result.text = read.listing.text;
  }
  // The built-in interpreter writes the listing into the very file the check made, so the
  // deletion is run only while the name is still that file. An interpreter of the user's
  // (COMSPEC) may make the listing afresh under the name; it deletes whatever it finds there.
  struct stat status {};
  const bool listing_there = interpreter.names_files_exactly()
                                 ? still_own_listing(reserved)
                                 : ::lstat(listing.c_str(), &status) == 0;
  if (listing_there) interpreter.run("del " + name);
  return result;
}

std::string gamedir_hint(std::string_view executable) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
  const std::string program(self, length > 0 ? static_cast<std::size_t>(length) : 0);
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos || length >= static_cast<ssize_t>(sizeof self)) return {};
  if (::access((program.substr(0, slash) + "/ravlo-gamedir").c_str(), X_OK) != 0) return {};
  return "no " + std::string(executable) +
         " here; ravlo-gamedir DIR makes a game directory DIR for an installed source port "
         "(see ravlo-gamedir(1))";
}

}  // namespace ravlo::program
