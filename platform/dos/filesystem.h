// The host's file system seen as DOS drives and backslash paths.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ravlo::dos {

namespace detail {
struct Entry;
}

// A DOS directory and a name in it, with one "\" between them.
inline std::string join_dos_path(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.ends_with('\\')) joined += '\\';
  joined += name;
  return joined;
}

// A drive whose directory cannot be read. Raised by every operation that touches it.
class DriveNotReady : public std::runtime_error {
 public:
  explicit DriveNotReady(char letter);
  char letter() const { return letter_; }

 private:
  char letter_;
};

// A path that names no directory (or one that cannot be listed) on a ready drive.
class PathNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Drive {
  char letter = 'C';      // upper case, 'A' to 'Z'
  std::string host_root;  // absolute host directory, no trailing '/' except for "/"
  std::string volume;     // volume name shown in brackets; empty for none
};

// True when `name` matches the DOS wildcard `pattern` (`*`, `?`), without regard to case.
// "*.*" matches every name, with or without a dot.
bool wildcard_match(std::string_view pattern, std::string_view name);
// The order of the sorted listings: ASCII letters folded to lower case, ties by the bytes.
bool name_before(const char* a, const char* b);

class FileSystem {
 public:
  // A drive table given by the caller (tests), and the host directory that is current.
  FileSystem(std::vector<Drive> drives, std::string host_current_directory);
  // The host's own table: C: is "/", mounted volumes under /media, /run/media and /mnt follow
  // as D:, E:, ...; the current directory is the process's.
  static FileSystem from_host();

  const std::vector<Drive>& drives() const { return drives_; }
  const Drive* drive(char letter) const;  // any case; nullptr when absent
  // "C:" or "D: [VOLUME]": what a drive list shows.
  std::string drive_text(char letter) const;

  char current_drive() const { return current_drive_; }
  // The current directory as the system reports it: "C:\" at a root, "C:\home\ann\doom" else.
  std::string current_directory() const;
  // The current directory of one drive (its root until it was changed).
  std::string current_directory(char letter) const;
  std::string host_current_directory() const;
  // Why the process's current directory has no place in the DOS view (it was deleted, or its
  // path holds a backslash); empty when it has one. The current directory is then the first
  // drive's root, which is not where the user started, so nothing may be written there on
  // the user's behalf.
  const std::string& current_directory_problem() const { return current_directory_problem_; }
  // Makes `dos_path` (absolute, or relative to the current directory) the current directory
  // of its drive and that drive the current one. Raises DriveNotReady or PathNotFound.
  void change_directory(std::string_view dos_path);

  // Absolute DOS path for a DOS path that may be relative or start with only a drive
  // ("D:" or "D: [VOL]" means that drive's current directory). Resolves "." and "..".
  // nullopt when the drive is not in the table.
  std::optional<std::string> absolute(std::string_view dos_path) const;
  std::optional<std::string> to_host(std::string_view dos_path) const;
  // nullopt for a host path outside every drive or holding a backslash.
  std::optional<std::string> to_dos(std::string_view host_path) const;

  // What the listings below give is taken from one reading of the directory, kept while it
  // still shows the directory: the directory list and the file list of a dialog, and the
  // lists after a change of directory, share one pass over it. The reading is watched
  // (inotify) for names that come and go, and the directory's identity and change times are
  // compared with those it had when it was read, which also catches changes made by other
  // machines on a network file system. None of the listings has hidden names or names
  // holding a backslash; each raises DriveNotReady or PathNotFound.

  // Subdirectory names of a directory, sorted without regard to case.
  std::vector<std::string> subdirectories(std::string_view dos_path) const;
  // Names of the regular files that match `pattern`, sorted without regard to case.
  std::vector<std::string> files(std::string_view dos_path, std::string_view pattern) const;
  // The same names, shared with the reading when most files of the directory match, so that
  // a long list is not held twice.
  std::shared_ptr<const std::vector<std::string>> file_list(std::string_view dos_path,
                                                            std::string_view pattern) const;
  // The subdirectories and regular files that match `pattern`, sorted without regard to case.
  std::vector<detail::Entry> entries(std::string_view dos_path, std::string_view pattern) const;
  // Every name that matches `pattern`, whatever it names (a file, a directory, a link, a
  // device), in the directory's own order.
  std::vector<std::string> names(std::string_view dos_path, std::string_view pattern) const;
  // Raises DriveNotReady when the drive's root cannot be read.
  void check_ready(char letter) const;
  // The nearest directory that is still there, from `dos_path` up to its drive's root (where
  // a list goes when its directory was deleted or renamed); nullopt when not even the root is
  // there or the drive is not in the table.
  std::optional<std::string> nearest_directory(std::string_view dos_path) const;
  // How many times a directory has been opened to be listed (tests count the readings).
  long directory_readings() const { return readings_; }

  // Held while the program makes and removes a file of its own in a directory (the
  // executable check's listing), from just after the file is made. When nothing but that
  // file came and went there since the directory was read, the reading stays in use.
  class OwnFile {
   public:
    OwnFile(const FileSystem& files, std::string host_directory, std::string name);
    ~OwnFile();
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;

   private:
    const FileSystem& files_;
    std::string host_directory_;
    std::string name_;
    long reading_number_ = -1;  // the reading that was right when the file was made
  };
  OwnFile own_file(std::string_view dos_directory, std::string_view name) const;

 private:
  // One pass over a directory: its names by kind. When most of the files match the pattern
  // of a file list, `files` is those, sorted and shared with the list, and `other_files`
  // the rest; until then `files` is all of them.
  struct Reading {
    std::string host;  // the directory read; empty for none
    std::shared_ptr<std::vector<std::string>> files;
    std::vector<std::string> other_files;
    std::string shared_pattern;  // what every one of `files` matches; empty until shared
    std::vector<std::string> directories;
    std::vector<std::string> others;  // links to nothing, devices, sockets, pipes
    bool directories_sorted = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool same_stamp(const struct stat& now) const;
    void stamp(const struct stat& now);
  };
  // The kept reading with the watch on its directory. A copied file system starts without.
  struct Cache {
    Reading reading;
    int watch_fd = -1;     // inotify instance watching reading.host; -1 for none
    std::string own_name;  // a file of the program's own that may come and go
    Cache() = default;
    Cache(const Cache&) {}
    Cache& operator=(const Cache& other);
    ~Cache();
    void forget();
  };
  // The absolute form of a path on a drive of the table, whose drive is ready; raises
  // PathNotFound for a drive not in the table and DriveNotReady for one that cannot be read.
  std::string ready_path(std::string_view dos_path) const;
  // The kept reading of the directory when it still shows it, else a new one.
  Reading& read(std::string_view dos_path) const;
  // The names of the reading's regular files that match `pattern`, sorted; file_list's work.
  static std::shared_ptr<const std::vector<std::string>> matching_files(Reading& reading,
                                                                        std::string_view pattern);
  // Whether the kept reading still shows the host directory `host`.
  bool still_shows(const std::string& host) const;

  std::vector<Drive> drives_;
  char current_drive_ = 'C';
  std::vector<std::string> current_dirs_;  // per drive, DOS path without the drive, e.g. "\WADS"
  std::string current_directory_problem_;
  mutable Cache cache_;
  mutable long readings_ = 0;
};

}  // namespace ravlo::dos
