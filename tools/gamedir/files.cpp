#include "tools/gamedir/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tools/gamedir/text.h"

namespace ravlo::gamedir {
namespace {

std::string why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A descriptor of `path` when it is a regular file, else -1 and why. It is looked at before
// it is opened, so that no device is opened, and again on the descriptor, since it may have
// been replaced in between; O_NONBLOCK keeps a FIFO put there meanwhile from blocking.
int open_regular(const std::string& path, bool follow_link, struct stat& status, FileText& file) {
  if ((follow_link ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) {
    file.there = errno != ENOENT && errno != ENOTDIR;
    file.problem = why("cannot be read");
    return -1;
  }
  file.there = true;
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_link ? 0 : O_NOFOLLOW);
  const int fd = S_ISREG(status.st_mode) ? ::open(path.c_str(), flags) : -1;
  if (fd < 0 && S_ISREG(status.st_mode)) {
    file.problem = why("cannot be opened");
    return -1;
  }
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (fd >= 0) ::close(fd);
    file.problem = "not a regular file";
    return -1;
  }
  return fd;
}

// Up to `most` bytes from the start of `fd`, whose size was last seen as `size`; nothing
// when it cannot be read.
std::optional<std::string> read_up_to(int fd, std::size_t most, std::uint64_t size,
                                      std::string& problem) {
  std::string text;
  std::size_t done = 0;
  // Room for what was seen and a little more, so that a file that grew is told by its end.
  std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, most));
  while (done < most) {
    if (done == room) room = std::min(most, room + (64 << 10));
    text.resize(room);
    const ssize_t got = ::read(fd, text.data() + done, room - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = why("cannot be read");
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

// The errors of a file system or a kernel that cannot do what renameat2 was asked.
bool not_supported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Moves `from` to `to` unless something is at `to`: 0, EEXIST, or another errno.
int move_unless_there(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!not_supported(errno)) return errno;
  // Without it, a hard link takes only a name that is free; then the old name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && !not_supported(errno)) return errno;
  // A file system without hard links either: looked at once more, then moved.
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A new empty file of ours beside `path`, to move a file to; empty when none can be made.
std::string new_name_beside(const std::string& path) {
  std::string name = dir_name(path) + "/.ravlo-gamedir.XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

bool same_file(const std::string& path, const struct stat& file) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && status.st_dev == file.st_dev &&
         status.st_ino == file.st_ino;
}

Replacing failed(int error) { return {Replacing::kFailed, error, {}}; }

// What is at `path` is moved to a name of our own; there it is removed if ours, and put
// back if not. For file systems without renameat2's exchange. `moved` says whether
// anything was moved.
Replacing set_aside(const std::string& path, IsOurs is_ours, bool& moved) {
  moved = false;
  const std::string aside = new_name_beside(path);
  if (aside.empty()) return failed(errno);
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    const int error = errno;
    ::unlink(aside.c_str());
    if (error == ENOENT) return {};
    // A folder cannot take the place of our empty file: it is no file of ours.
    if (error == EISDIR || error == ENOTDIR) return {Replacing::kInTheWay, 0, {}};
    return failed(error);
  }
  moved = true;
  if (is_ours(aside)) {
    ::unlink(aside.c_str());
    return {};
  }
  if (move_unless_there(aside, path) == 0) return {Replacing::kInTheWay, 0, {}};
  return {Replacing::kInTheWay, 0, aside};
}

}  // namespace

FileText read_small_file(const std::string& path, std::size_t most) {
  FileText file;
  struct stat status {};
  const int fd = open_regular(path, true, status, file);
  if (fd < 0) return file;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // One byte more than the most tells a file that grew after it was looked at.
  if (size <= most) file.text = read_up_to(fd, most + 1, size, file.problem);
  ::close(fd);
  if (size > most || (file.text && file.text->size() > most)) {
    file.text.reset();
    file.problem = "larger than " + (most % (1 << 20) == 0 ? std::to_string(most >> 20) + " MiB"
                                                           : std::to_string(most) + " bytes");
  }
  return file;
}

std::optional<std::string> read_start_of(const std::string& path, std::size_t most) {
  FileText file;
  struct stat status {};
  const int fd = open_regular(path, false, status, file);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text =
      read_up_to(fd, most, static_cast<std::uint64_t>(status.st_size), file.problem);
  ::close(fd);
  return text;
}

Replacing put_in_place(const std::string& temporary, const std::string& path, IsOurs is_ours) {
  struct stat ours {};
  if (::lstat(temporary.c_str(), &ours) != 0) return failed(errno);
  // A few rounds at most: another one only when what was there went away meanwhile.
  for (int round = 0; round < 4; ++round) {
    const int error = move_unless_there(temporary, path);
    if (error == 0) return {};
    if (error != EEXIST) return failed(error);
    // Something is there: it is swapped with ours in one step, then looked at.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
      if (is_ours(temporary)) {
        ::unlink(temporary.c_str());
        return {};
      }
      if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        return {Replacing::kInTheWay, 0, temporary};
      }
      // Ours is back at the temporary name, unless the path changed again in between.
      if (!same_file(temporary, ours)) return {Replacing::kInTheWay, 0, temporary};
      ::unlink(temporary.c_str());
      return {Replacing::kInTheWay, 0, {}};
    }
    if (errno == ENOENT) continue;
    if (!not_supported(errno)) return failed(errno);
    bool moved = false;
    const Replacing aside = set_aside(path, is_ours, moved);
    if (aside.result != Replacing::kDone) {
      if (aside.result == Replacing::kInTheWay) ::unlink(temporary.c_str());
      return aside;
    }
  }
  return failed(EBUSY);
}

Replacing remove_if_ours(const std::string& path, IsOurs is_ours, bool& removed) {
  const Replacing result = set_aside(path, is_ours, removed);
  removed = removed && result.result == Replacing::kDone;
  return result;
}

}  // namespace ravlo::gamedir
