#include "platform/dos/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <tuple>
#include <utility>

#include "platform/dos/host_paths.h"
#include "platform/signals/signals.h"

namespace ravlo::dos {

namespace detail {

std::string fold_case(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string normal_host_path(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return "/";
  std::string normal;
  for (std::string_view part : parts) {
    normal += '/';
    normal += part;
  }
  return normal;
}

namespace {

// Mount points in mountinfo write blanks, tabs, newlines and backslashes as \ooo.
std::string decode_mount_field(std::string_view field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                   (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

bool is_volume_mount_point(const std::string& path) {
  for (std::string_view base : {"/media/", "/run/media/", "/mnt/"}) {
    if (!path.starts_with(base) || path.size() == base.size()) continue;
    const std::string_view below = std::string_view(path).substr(base.size());
    const auto depth = std::count(below.begin(), below.end(), '/') + 1;
    return depth <= 2;
  }
  return false;
}

}  // namespace

std::vector<std::string> volume_mount_points(std::string_view mountinfo) {
  std::vector<std::string> points;
  while (!mountinfo.empty()) {
    const std::size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
    std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
    // The fifth field, separated by blanks, is the mount point.
    std::string_view field;
    for (int n = 0; n < 5; ++n) {
      const std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string_view::npos) {
        field = {};
        break;
      }
      line.remove_prefix(start);
      const std::size_t length = std::min(line.find_first_of(" \t"), line.size());
      field = line.substr(0, length);
      line.remove_prefix(length);
    }
    if (field.empty()) continue;
    const std::string decoded = decode_mount_field(field);
    if (decoded.find('\\') != std::string::npos || decoded.empty() || decoded.front() != '/')
      continue;
    const std::string point = normal_host_path(decoded);
    if (is_volume_mount_point(point)) points.push_back(point);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace detail

namespace {

char upper(char letter) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool has_drive_prefix(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// After "D:", a drive list's text may carry " [VOLUME]"; it names the drive alone.
bool is_volume_suffix(std::string_view rest) {
  const std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return true;
  if (start == 0) return false;
  rest.remove_prefix(start);
  return rest.front() == '[' && rest.back() == ']';
}

// Glob matching of '*' and '?' without regard to ASCII case. Linear in practice: on a
// mismatch only the most recent '*' is retried.
bool glob_match(std::string_view pattern, std::string_view name) {
  // "*.WAD" and its kind, a star and then no wildcard, is a comparison of the name's end.
  if (pattern.size() > 1 && pattern.front() == '*' &&
      pattern.find_first_of("*?", 1) == std::string_view::npos) {
    const std::string_view end = pattern.substr(1);
    return name.size() >= end.size() &&
           detail::equal_folded(name.substr(name.size() - end.size()), end);
  }
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  // ASCII only, whatever the locale: the same folding as the sort order of the lists.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto same = [&fold](char a, char b) { return fold(a) == fold(b); };
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

DriveNotReady::DriveNotReady(char letter)
    : Unreachable(std::string("Not ready reading drive ") + upper(letter)),
      letter_(upper(letter)) {}

bool name_before(const char* a, const char* b) {
  for (std::size_t i = 0;; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    const unsigned char folded_x = x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x;
    const unsigned char folded_y = y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y;
    if (folded_x != folded_y) return folded_x < folded_y;
    if (x == 0) return std::strcmp(a, b) < 0;
  }
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || glob_match(pattern, name)) return true;
  // As on DOS, a name without a dot has an empty extension: "DOOM.*" finds "DOOM", and a
  // pattern ending in "." finds only names without an extension.
  if (name.find('.') != std::string_view::npos) return false;
  if (pattern.ends_with(".*")) return glob_match(pattern.substr(0, pattern.size() - 2), name);
  if (pattern.size() > 1 && pattern.ends_with('.') && !pattern.ends_with(".."))
    return glob_match(pattern.substr(0, pattern.size() - 1), name);
  return false;
}

FileSystem::FileSystem(std::vector<Drive> drives, std::string host_current_directory)
    : FileSystem(std::move(drives), std::move(host_current_directory), std::string()) {}

FileSystem::FileSystem(std::vector<Drive> drives, std::string host_current_directory,
                       std::string mount_table) {
  for (Drive& drive : drives) {
    drive.letter = upper(drive.letter);
    if (drive.letter < 'A' || drive.letter > 'Z' ||
        std::any_of(drives_.begin(), drives_.end(),
                    [&drive](const Drive& given) { return given.letter == drive.letter; }))
      continue;
    drive.host_root = detail::normal_host_path(drive.host_root);
    drives_.push_back(std::move(drive));
  }
  std::stable_sort(drives_.begin(), drives_.end(),
                   [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  current_dirs_.assign(drives_.size(), "\\");
  mount_table_.path = std::move(mount_table);
  mount_table_.fixed = drives_.size();
  // Only a current directory where volumes are mounted needs the table before a drive list.
  if (may_be_on_volume(host_current_directory)) load_volumes();
  if (drives_.empty()) return;
  current_drive_ = drives_.front().letter;
  if (const std::optional<std::string> current = to_dos(host_current_directory)) {
    current_drive_ = current->front();
    for (std::size_t i = 0; i < drives_.size(); ++i) {
      if (drives_[i].letter == current_drive_) current_dirs_[i] = current->substr(2);
    }
  } else if (host_current_directory.find('\\') != std::string::npos) {
    current_directory_problem_ = "its path holds a backslash, which no DOS path can hold";
  } else {
    current_directory_problem_ = "it lies outside every drive";
  }
}

FileSystem FileSystem::from_host() {
  // getcwd with a buffer that grows, for a path longer than any fixed one.
  std::string current(256, '\0');
  int error = 0;
  while (::getcwd(current.data(), current.size()) == nullptr) {
    if (errno != ERANGE) {
      error = errno;
      break;
    }
    current.resize(current.size() * 2);
  }
  current.resize(error ? 0 : std::strlen(current.c_str()));
  FileSystem files({{'C', "/", ""}}, error ? std::string("/") : current, "/proc/self/mountinfo");
  if (error) {
    files.current_directory_problem_ =
        error == ENOENT ? "it has been deleted" : std::strerror(error);
  }
  return files;
}

bool FileSystem::may_be_on_volume(std::string_view host_path) {
  const std::string normal = detail::normal_host_path(host_path);
  for (std::string_view base : {"/media", "/run/media", "/mnt"}) {
    if (normal.starts_with(base) && (normal.size() == base.size() || normal[base.size()] == '/'))
      return true;
  }
  return false;
}

FileSystem::MountTable::MountTable(MountTable&& other) noexcept
    : path(std::move(other.path)),
      fd(std::exchange(other.fd, -1)),
      read(other.read),
      fixed(other.fixed) {}

FileSystem::MountTable& FileSystem::MountTable::operator=(const MountTable& other) {
  if (this != &other) *this = MountTable(other);
  return *this;
}

FileSystem::MountTable& FileSystem::MountTable::operator=(MountTable&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    path = std::move(other.path);
    fd = std::exchange(other.fd, -1);
    read = other.read;
    fixed = other.fixed;
  }
  return *this;
}

FileSystem::MountTable::~MountTable() {
  if (fd >= 0) ::close(fd);
}

namespace {

std::string read_whole(int fd) {
  std::string text;
  signals::read_up_to(fd, text.max_size(), text);
  return text;
}

constexpr long kProcMagic = 0x9fa0;

}  // namespace

void FileSystem::load_volumes() const {
  if (mount_table_.path.empty()) return;
  mount_table_.read = true;
  const int fd = ::open(mount_table_.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read_volumes("");
  read_volumes(read_whole(fd));
  // The kernel's table says by poll when it changed since it was last read (or polled);
  // any other file is read again each time.
  struct statfs where {};
  if (::fstatfs(fd, &where) == 0 && where.f_type == kProcMagic) {
    if (mount_table_.fd >= 0) ::close(mount_table_.fd);
    mount_table_.fd = fd;
  } else {
    ::close(fd);
  }
}

void FileSystem::refresh_drives() const {
  if (mount_table_.path.empty()) return;
  if (!mount_table_.read || mount_table_.fd < 0) return load_volumes();
  pollfd changed{mount_table_.fd, POLLPRI, 0};
  if (::poll(&changed, 1, 0) <= 0 || !(changed.revents & (POLLPRI | POLLERR))) return;
  if (::lseek(mount_table_.fd, 0, SEEK_SET) != 0) return load_volumes();
  read_volumes(read_whole(mount_table_.fd));
}

void FileSystem::read_volumes(const std::string& text) const {
  const std::vector<std::string> points = detail::volume_mount_points(text);
  const std::size_t fixed = mount_table_.fixed;
  std::vector<Drive> drives(drives_.begin(), drives_.begin() + static_cast<std::ptrdiff_t>(fixed));
  std::vector<std::string> directories(current_dirs_.begin(),
                                       current_dirs_.begin() + static_cast<std::ptrdiff_t>(fixed));
  // A volume still mounted keeps its letter and its current directory.
  for (std::size_t i = fixed; i < drives_.size(); ++i) {
    if (std::binary_search(points.begin(), points.end(), drives_[i].host_root)) {
      drives.push_back(drives_[i]);
      directories.push_back(current_dirs_[i]);
    }
  }
  const auto taken = [&drives](char letter) {
    return std::any_of(drives.begin(), drives.end(),
                       [letter](const Drive& drive) { return drive.letter == letter; });
  };
  char letter = fixed > 0 ? static_cast<char>(drives_[fixed - 1].letter + 1) : 'D';
  for (const std::string& point : points) {
    if (std::any_of(drives.begin(), drives.end(),
                    [&point](const Drive& drive) { return drive.host_root == point; }))
      continue;
    while (letter <= 'Z' && taken(letter)) ++letter;
    if (letter > 'Z') break;
    drives.push_back({letter, point, point.substr(point.rfind('/') + 1)});
    directories.emplace_back("\\");
  }
  std::vector<std::size_t> order(drives.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&drives](std::size_t a, std::size_t b) {
    return drives[a].letter < drives[b].letter;
  });
  drives_.clear();
  current_dirs_.clear();
  for (std::size_t i : order) {
    drives_.push_back(std::move(drives[i]));
    current_dirs_.push_back(std::move(directories[i]));
  }
}

const std::vector<Drive>& FileSystem::drives() const {
  if (!mount_table_.read) load_volumes();
  return drives_;
}

const Drive* FileSystem::drive(char letter) const {
  const char wanted = upper(letter);
  for (const Drive& drive : drives_) {
    if (drive.letter == wanted) return &drive;
  }
  if (mount_table_.read || mount_table_.path.empty()) return nullptr;
  load_volumes();
  return drive(letter);
}

std::string FileSystem::drive_text(char letter) const {
  std::string text{upper(letter), ':'};
  const Drive* found = drive(letter);
  if (found && !found->volume.empty()) text += " [" + found->volume + "]";
  return text;
}

std::string FileSystem::current_directory() const { return current_directory(current_drive_); }

std::string FileSystem::current_directory(char letter) const {
  const char wanted = upper(letter);
  (void)drive(wanted);  // the volumes, when a volume's letter is asked for first
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    if (drives_[i].letter == wanted) return std::string{wanted, ':'} + current_dirs_[i];
  }
  return std::string{wanted, ':', '\\'};
}

std::string FileSystem::host_current_directory() const {
  return to_host(current_directory()).value_or("/");
}

void FileSystem::change_directory(std::string_view dos_path) {
  const std::string path = ready_path(dos_path);
  const char letter = path.front();
  const std::string host = *to_host(path);
  DIR* directory = ::opendir(host.c_str());
  if (!directory) throw PathNotFound("Invalid directory - " + path);
  ::closedir(directory);
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    if (drives_[i].letter == letter) current_dirs_[i] = path.substr(2);
  }
  current_drive_ = letter;
}

std::optional<std::string> FileSystem::absolute(std::string_view dos_path) const {
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  char letter = current_drive_;
  std::string_view rest = dos_path;
  if (has_drive_prefix(dos_path)) {
    letter = upper(dos_path[0]);
    rest.remove_prefix(2);
    if (is_volume_suffix(rest)) rest = {};
  }
  if (!drive(letter)) return std::nullopt;

  std::vector<std::string_view> parts;
  const std::string base = current_directory(letter);
  auto add_parts = [&parts](std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = start;
      while (end < path.size() && !is_separator(path[end])) ++end;
      const std::string_view part = path.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  };
  if (rest.empty() || !is_separator(rest.front())) add_parts(std::string_view(base).substr(2));
  add_parts(rest);

  std::string result{letter, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '\\';
    result += parts[i];
  }
  return result;
}

std::optional<std::string> FileSystem::to_host(std::string_view dos_path) const {
  const std::optional<std::string> absolute_path = absolute(dos_path);
  if (!absolute_path) return std::nullopt;
  std::string host = drive(absolute_path->front())->host_root;
  const std::string_view below = std::string_view(*absolute_path).substr(3);
  if (below.empty()) return host;
  if (host != "/") host += '/';
  for (char c : below) host += c == '\\' ? '/' : c;
  return host;
}

std::optional<std::string> FileSystem::to_dos(std::string_view host_path) const {
  if (host_path.empty() || host_path.front() != '/' ||
      host_path.find('\\') != std::string_view::npos ||
      host_path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string normal = detail::normal_host_path(host_path);
  if (!mount_table_.read && may_be_on_volume(normal)) load_volumes();
  const Drive* best = nullptr;
  for (const Drive& drive : drives_) {
    const std::string& root = drive.host_root;
    const bool inside =
        root == "/" || normal == root || (normal.starts_with(root) && normal[root.size()] == '/');
    if (inside && (!best || root.size() > best->host_root.size())) best = &drive;
  }
  if (!best) return std::nullopt;
  std::string below = best->host_root == "/"
                          ? normal.substr(1)
                          : normal.substr(std::min(normal.size(), best->host_root.size() + 1));
  std::replace(below.begin(), below.end(), '/', '\\');
  return std::string{best->letter, ':', '\\'} + below;
}

std::string FileSystem::ready_path(std::string_view dos_path) const {
  const std::optional<std::string> absolute_path = absolute(dos_path);
  if (!absolute_path) throw PathNotFound("Invalid drive - " + std::string(dos_path));
  check_ready(absolute_path->front());
  return *absolute_path;
}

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
  const std::string own_path = (host_directory_ == "/" ? "" : host_directory_) + "/" + name_;
  // A reading made meanwhile may hold the own file; one left behind is a name to show.
  if (!kept || ::fstatat(AT_FDCWD, own_path.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0)
    cache.forget();
}

void FileSystem::check_ready(char letter) const {
  const Drive* found = drive(letter);
  if (!found) throw DriveNotReady(letter);
  DIR* root = ::opendir(found->host_root.c_str());
  if (!root) throw DriveNotReady(letter);
  ::closedir(root);
}

std::optional<std::string> FileSystem::nearest_directory(std::string_view dos_path) const {
  std::optional<std::string> path = absolute(dos_path);
  if (!path) return std::nullopt;
  for (;;) {
    const std::optional<std::string> host = to_host(*path);
    struct stat status {};
    if (host && ::stat(host->c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return path;
    if (path->size() <= 3) return std::nullopt;  // "D:\" itself is gone: the drive is not ready
    const std::size_t last = path->rfind('\\');
    path->resize(std::max<std::size_t>(last, 3));
  }
}

}  // namespace ravlo::dos
