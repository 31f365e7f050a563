// The directory cache: one reading of a directory kept while its inotify watch and its times
// say that it still shows the directory, and the listings made from it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <tuple>
#include <utility>

#include "platform/dos/filesystem.h"
#include "platform/dos/host_paths.h"

namespace ravlo::dos {

namespace {

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Sorts names as the listings show them.
void sort_names(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return name_before(a.c_str(), b.c_str());
  });
}

std::vector<std::string> sorted_matching(const std::vector<std::string>& names,
                                         std::string_view pattern) {
  std::vector<std::string> matching;
  for (const std::string& name : names) {
    if (wildcard_match(pattern, name)) matching.push_back(name);
  }
  sort_names(matching);
  return matching;
}

}  // namespace

bool FileSystem::Reading::same_stamp(const struct stat& now) const {
  return device == now.st_dev && inode == now.st_ino && same_time(modified, now.st_mtim) &&
         same_time(changed, now.st_ctim);
}

bool FileSystem::Reading::confirmed() const {
  // FAT's two-second stamps are the coarsest a local file system keeps: a change in the
  // same two seconds as the reading may leave the times as they were.
  constexpr time_t kCoarsestStamp = 2;
  const timespec& later =
      std::tie(modified.tv_sec, modified.tv_nsec) > std::tie(changed.tv_sec, changed.tv_nsec)
          ? modified
          : changed;
  return std::tie(later.tv_sec, later.tv_nsec) <
         std::make_tuple(read_at.tv_sec - kCoarsestStamp, read_at.tv_nsec);
}

void FileSystem::Reading::stamp(const struct stat& now) {
  device = now.st_dev;
  inode = now.st_ino;
  modified = now.st_mtim;
  changed = now.st_ctim;
}

FileSystem::Cache& FileSystem::Cache::operator=(const Cache& other) {
  if (this != &other) forget();
  return *this;
}

FileSystem::Cache::~Cache() { forget(); }

void FileSystem::Cache::forget() {
  reading = Reading{};
  if (watch_fd >= 0) ::close(watch_fd);
  watch_fd = -1;
}

namespace {

enum class Seen { kNothing, kOnlyHarmless, kChange };

// What the watch has seen since it was last asked: nothing, only names no listing shows
// (hidden ones) or the program's own file, or a change to the directory's names.
Seen drain_watch(int watch_fd, std::string_view own_name) {
  Seen seen = Seen::kNothing;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(watch_fd, buffer, sizeof buffer);
    if (length <= 0) return seen;  // EAGAIN: nothing more
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const std::string_view name = event->len > 0 ? event->name : "";
      const bool harmless = !(event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF |
                                             IN_MOVE_SELF | IN_UNMOUNT)) &&
                            !name.empty() && (name.front() == '.' || name == own_name);
      if (!harmless) seen = Seen::kChange;
      if (harmless && seen == Seen::kNothing) seen = Seen::kOnlyHarmless;
    }
  }
}

constexpr std::uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// File systems whose changes may be made where this machine's inotify never hears of them
// (another client of a network file system, the far side of a FUSE mount), and whose times
// may be cached or come from another clock.
bool changes_unseen(const struct statfs& where) {
  switch (static_cast<std::uint32_t>(where.f_type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x65735546u:  // FUSE (sshfs, bindfs, virtiofs, ...)
    case 0x01021997u:  // 9P
    case 0x00C36400u:  // Ceph
    case 0x5346414Fu:  // AFS
    case 0x6B414653u:  // kAFS
    case 0x73757245u:  // Coda
    case 0x564Cu:      // NCP
    case 0x786F4256u:  // VirtualBox shared folders
    case 0x0BD00BD0u:  // Lustre
    case 0x47504653u:  // GPFS
    case 0x7461636Fu:  // OCFS2
    case 0x01161970u:  // GFS2
      return true;
    default:
      return false;
  }
}

// What a symbolic link names now: DT_REG, DT_DIR, or DT_UNKNOWN for nothing or anything else.
unsigned char link_kind(int directory_fd, const char* name) {
  struct stat status {};
  if (::fstatat(directory_fd, name, &status, 0) != 0) return DT_UNKNOWN;
  return S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
}

// Calls `visit` with each name of a packed list (names each ended by '\0').
template <typename Visit>
void for_each_packed(const std::string& packed, Visit visit) {
  for (std::size_t at = 0; at < packed.size();) {
    const std::size_t end = packed.find('\0', at);
    visit(std::string_view(packed).substr(at, end - at));
    at = end + 1;
  }
}

std::vector<std::string> merged(std::vector<std::string> a, std::vector<std::string> b) {
  if (b.empty()) return a;
  std::vector<std::string> both;
  both.reserve(a.size() + b.size());
  std::merge(std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()),
             std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()),
             std::back_inserter(both), [](const std::string& x, const std::string& y) {
               return name_before(x.c_str(), y.c_str());
             });
  return both;
}

}  // namespace

bool FileSystem::still_shows(const std::string& host) const {
  Reading& reading = cache_.reading;
  if (reading.host.empty() || reading.host != host) return false;
  struct stat now {};
  bool shows = false;
  if (reading.trust_stamps && ::stat(host.c_str(), &now) == 0) {
    if (cache_.watch_fd < 0) {
      // The times alone tell, and only once they are older than the reading.
      shows = reading.same_stamp(now) && reading.confirmed();
    } else {
      // The stamp was taken before the watch is asked, so a change after it is seen next time.
      switch (drain_watch(cache_.watch_fd, cache_.own_name)) {
        case Seen::kNothing:
          shows = reading.same_stamp(now);
          break;
        case Seen::kOnlyHarmless:
          // Which moved the directory's times; but a path through a link that now points
          // elsewhere names another directory, whatever the watched one saw.
          shows = reading.device == now.st_dev && reading.inode == now.st_ino;
          if (shows) reading.stamp(now);
          break;
        case Seen::kChange:
          break;
      }
    }
  }
  if (!shows) cache_.forget();
  return shows;
}

void FileSystem::check_links(Reading& reading) {
  if (reading.links.empty()) return;
  std::string path = reading.host == "/" ? "/" : reading.host + "/";
  const std::size_t base = path.size();
  for (std::size_t i = 0; i < reading.links.size(); ++i) {
    path.resize(base);
    path += reading.links[i];
    const unsigned char kind = link_kind(AT_FDCWD, path.c_str());
    if (kind == reading.link_kinds[i]) continue;
    reading.link_kinds[i] = kind;
    ++reading.link_changes;
  }
}

FileSystem::Reading* FileSystem::kept_reading(const std::string& host) const {
  if (!still_shows(host)) return nullptr;
  check_links(cache_.reading);
  return &cache_.reading;
}

std::optional<FileSystem::Version> FileSystem::current_version(std::string_view dos_path) const {
  const std::optional<std::string> host = to_host(dos_path);
  if (!host) return std::nullopt;
  const Reading* kept = kept_reading(*host);
  if (!kept) return std::nullopt;
  return version_of(*kept);
}

FileSystem::Reading& FileSystem::read(std::string_view dos_path) const {
  const std::string path = ready_path(dos_path);
  const std::string host = *to_host(path);
  if (Reading* kept = kept_reading(host)) return *kept;
  cache_.forget();  // the old names go before the new ones come
  // Watched before it is read, so that no change after the first name goes unseen. Without
  // a watch (none left, or a file system that has none) the times alone tell.
  int watch_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_fd >= 0 && ::inotify_add_watch(watch_fd, host.c_str(), kNameChanges) < 0) {
    ::close(watch_fd);
    watch_fd = -1;
  }
  cache_.watch_fd = watch_fd;
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* directory = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!directory) {
    if (fd >= 0) ::close(fd);
    cache_.forget();
    throw PathNotFound("Path not found - " + path);
  }
  ++readings_;
  Reading fresh;
  fresh.number = readings_;
  // Stamped before the first name is read, so that a change made while the names are read
  // shows as a change the next time.
  ::clock_gettime(CLOCK_REALTIME, &fresh.read_at);
  struct stat now {};
  ::fstat(fd, &now);
  struct statfs where {};
  fresh.trust_stamps = ::fstatfs(fd, &where) != 0 || !changes_unseen(where);
  fresh.files = std::make_shared<std::vector<std::string>>();
  fresh.files_pattern = expected_pattern_;
  expected_on_screen_ = false;
  // A directory's size grows with its names (ext4 also counts freed slots): room for a name
  // in 16 of its bytes, and for all their bytes, is seldom too little, and room reserved
  // and never written costs no memory.
  constexpr off_t kMostReserved = off_t{1} << 24;
  const auto room = static_cast<std::size_t>(std::clamp<off_t>(now.st_size, 0, kMostReserved * 16));
  if (!fresh.files_pattern.empty()) fresh.files->reserve(room / 16);
  fresh.other_files.reserve(room);
  // One pass, with a stat only where the entry itself does not say what the name is (file
  // systems that leave the type open). Links are looked at after the pass.
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.' || name.find('\\') != std::string_view::npos) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat status {};
      type = ::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
             : S_ISLNK(status.st_mode)                                       ? DT_LNK
             : S_ISDIR(status.st_mode)                                       ? DT_DIR
             : S_ISREG(status.st_mode)                                       ? DT_REG
                                                                             : DT_UNKNOWN;
    }
    if (type == DT_REG) {
      if (!fresh.files_pattern.empty() && wildcard_match(fresh.files_pattern, name)) {
        fresh.files->emplace_back(name);
      } else {
        fresh.other_files.append(name) += '\0';
      }
      continue;
    }
    (type == DT_DIR   ? fresh.directories
     : type == DT_LNK ? fresh.links
                      : fresh.others)
        .emplace_back(name);
  }
  sort_names(fresh.links);
  fresh.link_kinds.reserve(fresh.links.size());
  for (const std::string& link : fresh.links)
    fresh.link_kinds.push_back(link_kind(fd, link.c_str()));
  ::closedir(directory);
  fresh.host = host;
  fresh.stamp(now);
  cache_.reading = std::move(fresh);
  return cache_.reading;
}

std::vector<std::string> FileSystem::matching_links(const Reading& reading, unsigned char kind,
                                                    std::string_view pattern) {
  std::vector<std::string> matching;
  for (std::size_t i = 0; i < reading.links.size(); ++i) {
    if (reading.link_kinds[i] == kind && wildcard_match(pattern, reading.links[i]))
      matching.push_back(reading.links[i]);
  }
  return matching;
}

FileSystem::Version FileSystem::version_of(const Reading& reading) {
  return reading.trust_stamps ? Version{reading.number, reading.link_changes} : Version{};
}

std::vector<std::string> FileSystem::subdirectories(std::string_view dos_path,
                                                    Version* made_from) const {
  Reading& reading = read(dos_path);
  if (made_from) *made_from = version_of(reading);
  if (!reading.directories_sorted) sort_names(reading.directories);
  reading.directories_sorted = true;
  return merged(reading.directories, matching_links(reading, DT_DIR, "*.*"));
}

std::shared_ptr<const std::vector<std::string>> FileSystem::file_list(std::string_view dos_path,
                                                                      std::string_view pattern,
                                                                      Version* made_from) const {
  Reading& reading = read(dos_path);
  if (made_from) *made_from = version_of(reading);
  return matching_files(reading, pattern);
}

std::shared_ptr<const std::vector<std::string>> FileSystem::matching_files(
    Reading& reading, std::string_view pattern) {
  std::shared_ptr<const std::vector<std::string>> listed =
      unlinked_matching_files(reading, pattern);
  std::vector<std::string> linked = matching_links(reading, DT_REG, pattern);
  if (linked.empty()) return listed;
  return std::make_shared<std::vector<std::string>>(merged(*listed, std::move(linked)));
}

std::shared_ptr<const std::vector<std::string>> FileSystem::unlinked_matching_files(
    Reading& reading, std::string_view pattern) {
  if (!reading.files_pattern.empty() && reading.files_pattern == pattern) {
    if (!reading.files_sorted) sort_names(*reading.files);
    reading.files_sorted = true;
    return reading.files;
  }
  std::vector<std::string> listed = sorted_matching(*reading.files, pattern);
  std::vector<std::string> more;
  for_each_packed(reading.other_files, [&](std::string_view name) {
    if (wildcard_match(pattern, name)) more.emplace_back(name);
  });
  sort_names(more);
  return std::make_shared<std::vector<std::string>>(merged(std::move(listed), std::move(more)));
}

std::vector<std::string> FileSystem::files(std::string_view dos_path,
                                           std::string_view pattern) const {
  return *file_list(dos_path, pattern);
}

std::vector<detail::Entry> FileSystem::entries(std::string_view dos_path,
                                               std::string_view pattern) const {
  Reading& reading = read(dos_path);
  const std::shared_ptr<const std::vector<std::string>> file_names =
      matching_files(reading, pattern);
  std::vector<detail::Entry> files;
  for (const std::string& name : *file_names) files.push_back({name, false});
  std::vector<detail::Entry> directories;
  for (std::string& name : merged(sorted_matching(reading.directories, pattern),
                                  matching_links(reading, DT_DIR, pattern)))
    directories.push_back({std::move(name), true});
  // Both are sorted already, so one merge puts them in order.
  std::vector<detail::Entry> entries;
  entries.reserve(files.size() + directories.size());
  std::merge(std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()),
             std::make_move_iterator(directories.begin()),
             std::make_move_iterator(directories.end()), std::back_inserter(entries),
             [](const detail::Entry& a, const detail::Entry& b) {
               return name_before(a.name.c_str(), b.name.c_str());
             });
  return entries;
}

std::vector<std::string> FileSystem::names(std::string_view dos_path,
                                           std::string_view pattern) const {
  const Reading& reading = read(dos_path);
  std::vector<std::string> names;
  for (const std::vector<std::string>* kind :
       {static_cast<const std::vector<std::string>*>(reading.files.get()), &reading.directories,
        &reading.links, &reading.others}) {
    for (const std::string& name : *kind) {
      if (wildcard_match(pattern, name)) names.push_back(name);
    }
  }
  for_each_packed(reading.other_files, [&](std::string_view name) {
    if (wildcard_match(pattern, name)) names.emplace_back(name);
  });
  return names;
}

FileSystem::OwnFile FileSystem::own_file(std::string_view dos_directory,
                                         std::string_view name) const {
  return OwnFile(*this, to_host(dos_directory).value_or(""), std::string(name));
}

FileSystem::OwnFile::OwnFile(const FileSystem& files, std::string host_directory, std::string name)
    : files_(files), host_directory_(std::move(host_directory)), name_(std::move(name)) {
  if (host_directory_.empty() || files.cache_.watch_fd < 0) return;
  // The file may have been made already: its coming is harmless from here on too.
  files.cache_.own_name = name_;
  if (files.still_shows(host_directory_)) {
    reading_number_ = files.readings_;
  } else {
    files.cache_.own_name.clear();
  }
}

FileSystem::OwnFile::~OwnFile() {
  if (reading_number_ < 0) return;
  Cache& cache = files_.cache_;
  // Asked while the own file's comings and goings are still harmless.
  const bool kept = files_.readings_ == reading_number_ && files_.still_shows(host_directory_);
  cache.own_name.clear();
  struct stat own {};
  const std::string own_path = detail::join_host_path(host_directory_, name_);
  // A reading made meanwhile may hold the own file; one left behind is a name to show.
  if (!kept || ::fstatat(AT_FDCWD, own_path.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0)
    cache.forget();
}

}  // namespace ravlo::dos
