#include "launcher/listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/filesystem.h"
#include "platform/signals/signals.h"

namespace ravlo::program {
namespace {

constexpr std::string_view kListingName = "184rvls.tmp";
constexpr std::string_view kListingPattern = "184rvls*.tmp";  // every name listing_name gives
constexpr int kMoreListingNames = 999;

std::string listing_name(int number) {
  return number == 0 ? std::string(kListingName) : "184rvls" + std::to_string(number) + ".tmp";
}

// Writes all of `text` and closes `fd`; returns 0 or the errno of the step that failed.
int write_and_close(int fd, std::string_view text) {
  int failure = 0;
  while (!text.empty() && !failure) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written >= 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno != EINTR) {
      failure = errno;
    }
  }
  if (::close(fd) != 0 && !failure) failure = errno;
  return failure;
}

}  // namespace

ListingFile read_listing_file(const std::string& path, std::size_t count) {
  ListingFile result;
  // O_NONBLOCK: a FIFO put under the name must not hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = std::strerror(errno);
    return result;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    result.error = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    result.error = "it is not a regular file";
  } else {
    std::string& text = result.listing.text;
    if (const int error = signals::read_up_to(fd, count, text)) result.error = std::strerror(error);
    result.listing.too_short = !text.empty() && text.size() < count;
  }
  ::close(fd);
  return result;
}

std::set<std::string> listing_names_in(const dos::FileSystem& files,
                                       const std::string& dos_directory) {
  std::vector<std::string> names;
  try {
    names = files.names(dos_directory, kListingPattern);
  } catch (const dos::Unreachable&) {
    return {};
  }
  std::set<std::string> taken;
  for (std::string& name : names) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    taken.insert(std::move(name));
  }
  return taken;
}

std::string placeholder(std::size_t count) { return std::string(count + 2, '\0'); }

ListingName reserve_listing_name(const std::string& directory, const std::set<std::string>& taken,
                                 std::size_t count) {
  const std::string base = directory == "/" ? "" : directory;
  for (int number = 0; number <= kMoreListingNames; ++number) {
    const std::string name = listing_name(number);
    if (taken.contains(name)) continue;
    const std::string path = base + "/" + name;
    // O_EXCL fails on anything at the name, a link (even a dangling one) included.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return {name, std::strerror(errno), ""};
    // A second descriptor holds the file open until it is removed: while it is, no other
    // file can be given its inode (file systems hand a freed one out again at once), so
    // the device and inode tell the file made here from anything put under its name later.
    struct stat status {};
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0 || ::fstat(fd, &status) != 0) {
      const int failure = errno;
      if (held >= 0) ::close(held);
      ::close(fd);
      ::unlink(path.c_str());
      return {name, std::strerror(failure), ""};
    }
    ListingName made{name, "", path, status.st_dev, status.st_ino, held};
    // From here, a signal that ends the program removes it, while it is still this file.
    signals::remember_own_file(path, made.device, made.inode);
    if (const int failure = write_and_close(fd, placeholder(count))) {
      remove_own_listing(made);
      signals::forget_own_file();
      return {name, std::strerror(failure), ""};
    }
    return made;
  }
  return {};
}

bool still_own_listing(const ListingName& listing) {
  struct stat status {};
  return !listing.path.empty() && ::lstat(listing.path.c_str(), &status) == 0 &&
         S_ISREG(status.st_mode) && status.st_dev == listing.device &&
         status.st_ino == listing.inode;
}

void remove_own_listing(ListingName& listing) {
  if (still_own_listing(listing)) ::unlink(listing.path.c_str());
  if (listing.held >= 0) ::close(listing.held);
  listing.held = -1;
}

}  // namespace ravlo::program
