#include "tools/gamedir/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

}  // namespace ravlo::gamedir
