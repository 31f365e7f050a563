// The file system's drives: the table given by the caller, and the volumes of the mount table
// that follow them.
#include "platform/dos/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/dos/host_paths.h"
#include "platform/signals/signals.h"

namespace ravlo::dos {

namespace detail {

namespace {

// Mount points in mountinfo write blanks, tabs, newlines and backslashes as \ooo.
std::string decode_mount_field(std::string_view field) {
  // An escape is taken only when a backslash and three octal digits all fit in the field, and any
  // other backslash is copied as it is. The first digit stops at 3 so that the value fits one byte
  // (at most 255).
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      // For "\040" this gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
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
    // "/media/ann/USB" leaves "ann/USB", depth 2, and counts as a volume; "/media/ann/USB/sub" has
    // depth 3 and does not.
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
    // The cap matters for a last line without a newline, where end + 1 would pass the end of the
    // view, which remove_prefix does not allow.
    mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
    // The fifth field, separated by blanks, is the mount point.
    std::string_view field;
    // Each pass cuts one field off the front of the line, so the fifth is what remains in `field`.
    // A line with fewer fields leaves it empty and is skipped.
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
    // A backslash left after decoding, whether part of the name or of a malformed escape, rules
    // the mount point out, since it could not be told from a DOS separator.
    if (decoded.find('\\') != std::string::npos || decoded.empty() || decoded.front() != '/')
      continue;
    const std::string point = normal_host_path(decoded);
    if (is_volume_mount_point(point)) points.push_back(point);
  }
  // read_volumes searches this list by bisection, so it must stay sorted. A directory mounted over
  // more than once has several lines but must yield one drive.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace detail

using detail::upper;

DriveNotReady::DriveNotReady(char letter)
    : Unreachable(std::string("Not ready reading drive ") + upper(letter)),
      letter_(upper(letter)) {}

FileSystem::FileSystem(std::vector<Drive> drives, std::string host_current_directory)
    : FileSystem(std::move(drives), std::move(host_current_directory), std::string()) {}

FileSystem::FileSystem(std::vector<Drive> drives, std::string host_current_directory,
                       std::string mount_table) {
  // The first drive given for a letter wins; later ones with the same letter, and those outside A
  // to Z, are dropped.
  for (Drive& drive : drives) {
    drive.letter = upper(drive.letter);
    if (drive.letter < 'A' || drive.letter > 'Z' ||
        std::any_of(drives_.begin(), drives_.end(),
                    [&drive](const Drive& given) { return given.letter == drive.letter; }))
      continue;
    drive.host_root = detail::normal_host_path(drive.host_root);
    drives_.push_back(std::move(drive));
  }
  std::sort(drives_.begin(), drives_.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  current_dirs_.assign(drives_.size(), "\\");
  mount_table_.path = std::move(mount_table);
  // Must be set before load_volumes runs, because read_volumes keeps this many leading drives and
  // treats the rest as volumes.
  mount_table_.fixed = drives_.size();
  // Only a current directory where volumes are mounted needs the table before a drive list.
  if (may_be_on_volume(host_current_directory)) load_volumes();
  if (drives_.empty()) return;
  current_drive_ = drives_.front().letter;
  if (const std::optional<std::string> current = to_dos(host_current_directory)) {
    // For "C:\home\ann" the drive is 'C' and substr(2) leaves "\home\ann", the form current_dirs_
    // holds.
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
  // ERANGE means that the buffer is too small, so it doubles (256, 512, ...); any other error ends
  // the loop.
  while (::getcwd(current.data(), current.size()) == nullptr) {
    if (errno != ERANGE) {
      error = errno;
      break;
    }
    current.resize(current.size() * 2);
  }
  current.resize(error ? 0 : std::strlen(current.c_str()));
  FileSystem files({{'C', "/", ""}}, error ? std::string("/") : current, "/proc/self/mountinfo");
  // "/" was passed in place of the missing directory, so the constructor had no problem to record
  // and the reason is set here.
  if (error) {
    files.current_directory_problem_ =
        error == ENOENT ? "it has been deleted" : std::strerror(error);
  }
  return files;
}

bool FileSystem::may_be_on_volume(std::string_view host_path) {
  const std::string normal = detail::normal_host_path(host_path);
  for (std::string_view base : {"/media", "/run/media", "/mnt"}) {
    // The character after the base must be '/' or the end, so "/mnt" and "/mnt/usb" pass but
    // "/mntx" does not. Unlike is_volume_mount_point, this accepts the base itself and any depth
    // below it.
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
  // The temporary copy has no descriptor, so the move from it closes the one held here and leaves
  // -1.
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
  // Set before the open, so that a table that cannot be opened is not tried again at each lookup;
  // refresh_drives still retries it.
  mount_table_.read = true;
  const int fd = ::open(mount_table_.path.c_str(), O_RDONLY | O_CLOEXEC);
  // Empty text names no mount points, so the volumes go and the caller's drives stay.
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
  // Without a kept descriptor there is nothing to poll, so the table is read in full at each
  // refresh.
  if (!mount_table_.read || mount_table_.fd < 0) return load_volumes();
  pollfd changed{mount_table_.fd, POLLPRI, 0};
  // The zero timeout keeps this from ever blocking. With no change reported, the drives stay as
  // they are.
  if (::poll(&changed, 1, 0) <= 0 || !(changed.revents & (POLLPRI | POLLERR))) return;
  // The last reading left the offset at the end. Without going back to the start, the next one
  // would come out empty and every volume would be dropped.
  if (::lseek(mount_table_.fd, 0, SEEK_SET) != 0) return load_volumes();
  read_volumes(read_whole(mount_table_.fd));
}

// Builds the new table in local lists and then replaces drives_ and current_dirs_ together, which
// must keep matching indexes. Pointers obtained from drive() do not survive this call.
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
  // Volumes start after the highest of the caller's letters, which is the last since those drives
  // are sorted. With C: given, E: still mounted and D: gone, a new volume gets D:.
  char letter = fixed > 0 ? static_cast<char>(drives_[fixed - 1].letter + 1) : 'D';
  for (const std::string& point : points) {
    // Skips volumes kept above and mount points that are already the root of a given drive.
    if (std::any_of(drives.begin(), drives.end(),
                    [&point](const Drive& drive) { return drive.host_root == point; }))
      continue;
    while (letter <= 'Z' && taken(letter)) ++letter;
    // Once Z is passed, the remaining mount points get no drive.
    if (letter > 'Z') break;
    drives.push_back({letter, point, point.substr(point.rfind('/') + 1)});
    directories.emplace_back("\\");
  }
  // Indexes are sorted instead of the drives, so that one order can be applied to both lists. It
  // is needed because a new volume may take a letter below that of a kept one.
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
  // The drives at hand are searched first, so a given drive never causes the table to be read. The
  // second call ends here at the latest, as load_volumes has set `read`.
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

void FileSystem::check_ready(char letter) const {
  const Drive* found = drive(letter);
  if (!found) throw DriveNotReady(letter);
  // Being in the table is not enough: a volume may have gone since it was read, or its root may
  // not be readable. Opening the directory tests both.
  DIR* root = ::opendir(found->host_root.c_str());
  if (!root) throw DriveNotReady(letter);
  ::closedir(root);
}

}  // namespace ravlo::dos
