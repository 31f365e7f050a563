#include "launcher/memory_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/signals/signals.h"

namespace ravlo::program {
namespace {

constexpr std::size_t kLargestFile = 64 * 1024;  // far more than any real set of choices

std::string error_text(int error) { return std::strerror(error); }

// Creates `path` and the directories above it that are missing, private to the user.
bool make_directories(const std::string& path, std::string& problem) {
  for (std::size_t slash = 1; slash <= path.size(); ++slash) {
    if (slash != path.size() && path[slash] != '/') continue;
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      problem = "cannot make the directory " + prefix + ": " + error_text(errno);
      return false;
    }
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    problem = path + " is not a directory";
    return false;
  }
  return true;
}

// A short, stable, file-name-safe token for a directory path (FNV-1a, 64 bits).
std::string path_token(std::string_view path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The last part of a directory path, for a person looking at the file names.
std::string readable_part(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string part;
  for (const char c : last.substr(0, 32)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    part += plain || c == '-' || c == '_' ? c : '_';
  }
  return part.empty() ? "root" : part;
}

}  // namespace

std::optional<MemoryFile> MemoryFile::for_current_directory(std::string name,
                                                            std::string& problem) {
  char* real = ::realpath(".", nullptr);
  if (real == nullptr) {
    problem = "the current directory has no path (" + error_text(errno) + ")";
    return std::nullopt;
  }
  const std::string game_directory = real;
  std::free(real);
  std::string state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    state = xdg;  // a relative XDG_STATE_HOME is not to be used, as other programs ignore it
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      problem = "neither XDG_STATE_HOME nor HOME names a directory to keep them in";
      return std::nullopt;
    }
    state = std::string(home) + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return MemoryFile(state + "/ravlo", game_directory, std::move(name));
}

MemoryFile::MemoryFile(std::string state_directory, std::string game_directory, std::string name)
    : state_directory_(std::move(state_directory)),
      game_directory_(std::move(game_directory)),
      name_(std::move(name)) {
  path_ = state_directory_ + "/" + readable_part(game_directory_) + "." +
          path_token(game_directory_) + "." + name_;
}

std::optional<Remembered> MemoryFile::read(std::string& problem) const {
  // Not blocking on the open, so that a FIFO in its place cannot hold up the start.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    problem = errno == ENOENT ? "nothing remembered as '" + name_ + "' for this directory yet"
                              : "cannot read " + path_ + ": " + error_text(errno);
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = path_ + " is not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  const int error = signals::read_up_to(fd, kLargestFile + 1, text);
  ::close(fd);
  if (error != 0) {
    problem = "cannot read " + path_ + ": " + error_text(error);
    return std::nullopt;
  }
  if (text.size() > kLargestFile) {
    problem = path_ + " is too large to be Ravlo's remembered choices";
    return std::nullopt;
  }
  std::string what;
  std::optional<Remembered> remembered = parse_remembered(text, game_directory_, name_, what);
  if (!remembered) problem = path_ + " " + what;
  return remembered;
}

bool MemoryFile::write(const Remembered& remembered, std::string& problem) const {
  if (!make_directories(state_directory_, problem)) return false;
  const std::string text = remembered_text(remembered, game_directory_, name_);
  // Each save writes a new file of its own beside the old one, made new under a name no
  // other save takes (mkostemp: O_EXCL, never through a link, private to the user), so that
  // two Ravlos saving at once each put only their own complete file in place, the later
  // one last. "~" has no place in a name, so the new file can never be another name's
  // choices.
  std::string fresh = path_ + "~new-XXXXXX";
  const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot make a new file beside " + path_ + ": " + error_text(errno);
    return false;
  }
  int failure = signals::write_all(fd, text);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    problem = "cannot write " + fresh + ": " + error_text(failure);
    ::unlink(fresh.c_str());
    return false;
  }
  if (::rename(fresh.c_str(), path_.c_str()) != 0) {
    problem = "cannot put " + fresh + " in place: " + error_text(errno);
    ::unlink(fresh.c_str());
    return false;
  }
  // The rename itself is kept only once the directory is on the disk.
  const int directory = ::open(state_directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  failure = directory < 0 ? errno : 0;
  if (directory >= 0 && ::fsync(directory) != 0 && errno != EINVAL) failure = errno;
  if (directory >= 0) ::close(directory);
  if (failure != 0) {
    problem = "cannot sync " + state_directory_ +
              " after the new file was put in place: " + error_text(failure);
    return false;
  }
  return true;
}

bool MemoryFile::remove(std::string& problem) const {
  if (::unlink(path_.c_str()) == 0) return true;
  problem = errno == ENOENT ? "nothing is remembered as '" + name_ + "' for this directory"
                            : "cannot remove " + path_ + ": " + error_text(errno);
  return false;
}

}  // namespace ravlo::program
