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

// A place the file system cannot reach: a drive that is not ready, or a path that is not
// found. Callers that can go on without the place catch this, and nothing else, so that any
// other error (a handler's own bug among them) still reaches the user as what it is.
class Unreachable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A drive whose directory cannot be read. Raised by every operation that touches it.
class DriveNotReady : public Unreachable {
 public:
  explicit DriveNotReady(char letter);
  char letter() const { return letter_; }

 private:
  char letter_;
};

// A path that names no directory (or one that cannot be listed) on a ready drive.
class PathNotFound : public Unreachable {
 public:
  using Unreachable::Unreachable;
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
  // The given drives, and after them the volumes of a mount table in the format of
  // /proc/self/mountinfo, read when a drive beyond the given ones is first needed.
  FileSystem(std::vector<Drive> drives, std::string host_current_directory,
             std::string mount_table);
  // The host's own table: C: is "/", mounted volumes under /media, /run/media and /mnt follow
  // as D:, E:, ...; the current directory is the process's.
  static FileSystem from_host();

  // Every drive, the mounted volumes read when first asked for.
  const std::vector<Drive>& drives() const;
  const Drive* drive(char letter) const;  // any case; nullptr when absent
  // Reads the mount table again when it may have changed since it was read (a volume came
  // or went), so that a drive list shows the drives as they are now. A volume keeps its
  // letter while it stays mounted; a new one takes the first free letter. No directory is
  // read. Does nothing for a table given whole by the caller.
  void refresh_drives() const;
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
  // compared with those it had when it was read. Without a watch the times alone tell, and
  // only once they are older than the reading (stamps may be whole seconds); on a network
  // or FUSE file system, whose changes may be made where no watch hears of them, a reading
  // serves one listing. Links are looked at again at each use. None of the listings has
  // hidden names or names holding a backslash; each raises DriveNotReady or PathNotFound.

  // What a list's rows were made from: one reading of a directory, with its links as they
  // were then. A list that holds rows made under a version still current keeps them.
  struct Version {
    long reading = -1;  // -1: a reading that serves one listing only
    long link_changes = 0;
    bool operator==(const Version&) const = default;
  };

  // Subdirectory names of a directory, sorted without regard to case. `made_from`, when
  // given, is set to the version they were made from.
  std::vector<std::string> subdirectories(std::string_view dos_path,
                                          Version* made_from = nullptr) const;
  // Names of the regular files that match `pattern`, sorted without regard to case.
  std::vector<std::string> files(std::string_view dos_path, std::string_view pattern) const;
  // The same names, shared with the reading when `pattern` is the one it was made for (see
  // expect_file_pattern), so that a long list is not held twice.
  std::shared_ptr<const std::vector<std::string>> file_list(std::string_view dos_path,
                                                            std::string_view pattern,
                                                            Version* made_from = nullptr) const;
  // The subdirectories and regular files that match `pattern`, sorted without regard to case.
  std::vector<detail::Entry> entries(std::string_view dos_path, std::string_view pattern) const;
  // Every name that matches `pattern`, whatever it names (a file, a directory, a link, a
  // device), in the directory's own order.
  std::vector<std::string> names(std::string_view dos_path, std::string_view pattern) const;
  // The pattern that a file list is about to ask for (its form is being shown, or is on the
  // screen and to be read again). The next reading keeps the names that match it ready to
  // be that list; any pattern is still answered, this one at the least cost in time and
  // memory. A list on the screen (`on_screen`) comes before one of a hidden form until a
  // reading has been made.
  void expect_file_pattern(std::string_view pattern, bool on_screen) const {
    if (!on_screen && expected_on_screen_) return;
    expected_pattern_ = pattern;
    expected_on_screen_ = on_screen;
  }
  // Raises DriveNotReady when the drive's root cannot be read.
  void check_ready(char letter) const;
  // The nearest directory that is still there, from `dos_path` up to its drive's root (where
  // a list goes when its directory was deleted or renamed); nullopt when not even the root is
  // there or the drive is not in the table.
  std::optional<std::string> nearest_directory(std::string_view dos_path) const;
  // How many times a directory has been opened to be listed (tests count the readings).
  long directory_readings() const { return readings_; }
  // The version that the listings of `dos_path` would be made from now, with no reading of
  // the directory: nullopt when it would have to be read (again).
  std::optional<Version> current_version(std::string_view dos_path) const;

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
  // One pass over a directory: its names by kind. The regular files that match the pattern
  // a file list was expected to ask for are `files`, sorted when first asked for and shared
  // with the lists of that pattern; the others are packed into `other_files`, so that a
  // directory of many names that no list shows costs little more than their bytes.
  // Symbolic links are kept apart, sorted, with what they named when last looked at: their
  // targets may come, go or change kind while the directory itself stays as it was.
  struct Reading {
    std::string host;  // the directory read; empty for none
    long number = 0;   // which reading this is (readings_ when it was made)
    std::shared_ptr<std::vector<std::string>> files;
    std::string files_pattern;  // what every one of `files` matches; empty: `files` is empty
    bool files_sorted = false;
    std::string other_files;  // the other regular files' names, each ended by '\0'
    std::vector<std::string> directories;
    std::vector<std::string> others;  // devices, sockets, pipes
    std::vector<std::string> links;
    std::vector<unsigned char> link_kinds;  // DT_REG, DT_DIR or DT_UNKNOWN, one per link
    long link_changes = 0;                  // how often a link's kind changed since
    bool directories_sorted = false;
    // False on a file system whose changes the watch cannot see (network, FUSE): such a
    // reading serves one listing only.
    bool trust_stamps = true;
    timespec read_at{};  // the clock when the reading began
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool same_stamp(const struct stat& now) const;
    // Whether the directory's times are old enough, beside the start of the reading, that
    // a change after it must give other times, however coarse the file system's stamps.
    bool confirmed() const;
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
  // The same without the links; the reading's own `files` for the pattern it was made for.
  static std::shared_ptr<const std::vector<std::string>> unlinked_matching_files(
      Reading& reading, std::string_view pattern);
  // Whether the kept reading still shows the host directory `host`. When it does not, it
  // is forgotten: what the watch said has been taken from it.
  bool still_shows(const std::string& host) const;
  // The kept reading of `host` when it still shows it, its links looked at again.
  Reading* kept_reading(const std::string& host) const;
  static Version version_of(const Reading& reading);
  // Looks at every link of the reading again; counts a change of what one names.
  static void check_links(Reading& reading);
  // The reading's links that name a `kind` now (DT_REG, DT_DIR) and match `pattern`, sorted.
  static std::vector<std::string> matching_links(const Reading& reading, unsigned char kind,
                                                 std::string_view pattern);
  // The mounted volumes, read when first needed and again by refresh_drives.
  void load_volumes() const;
  void read_volumes(const std::string& text) const;
  // Whether the host path may lie on a mounted volume (below /media, /run/media or /mnt).
  static bool may_be_on_volume(std::string_view host_path);

  // The mount table that the volumes come from; empty for a table given whole.
  struct MountTable {
    std::string path;
    int fd = -1;  // kept open where the kernel tells of changes to it by poll
    bool read = false;
    std::size_t fixed = 0;  // drives given by the caller, before the volumes
    MountTable() = default;
    // A copy reads the table again each time it is refreshed; a move takes the watch along.
    MountTable(const MountTable& other) : path(other.path), read(other.read), fixed(other.fixed) {}
    MountTable(MountTable&& other) noexcept;
    MountTable& operator=(const MountTable& other);
    MountTable& operator=(MountTable&& other) noexcept;
    ~MountTable();
  };

  mutable std::vector<Drive> drives_;
  char current_drive_ = 'C';
  mutable std::vector<std::string> current_dirs_;  // per drive, DOS path without the drive
  std::string current_directory_problem_;
  mutable MountTable mount_table_;
  mutable std::string expected_pattern_;
  mutable bool expected_on_screen_ = false;
  mutable Cache cache_;
  mutable long readings_ = 0;
};

}  // namespace ravlo::dos
