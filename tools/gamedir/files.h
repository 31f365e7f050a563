// The files ravlo-gamedir reads and replaces, which may be anything by the time it gets to
// them: a FIFO or a device where a store's list was, or a file of the user's own put in the
// place of one of its wrappers while it runs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ravlo::gamedir {

struct FileText {
  std::optional<std::string> text;  // nothing when it was not read
  bool there = false;               // something is at the path, read or not
  std::string problem;              // why it was not read
};

// The whole of `path` (a link followed) when it is a regular file of at most `most` bytes.
// A FIFO or a device is never waited on or read, and no terminal becomes the controlling one.
FileText read_small_file(const std::string& path, std::size_t most);

// Up to the first `most` bytes of `path` when it is itself a regular file (a link is not
// followed); nothing otherwise.
std::optional<std::string> read_start_of(const std::string& path, std::size_t most);

// Whether the file at `path` is one that ravlo-gamedir made.
using IsOurs = bool (*)(const std::string& path);

struct Replacing {
  enum Result { kDone, kInTheWay, kFailed } result = kDone;
  int error = 0;         // kFailed: why, as an errno
  std::string moved_to;  // where a file not ours is left when it could not be put back
};

// Moves `temporary`, a file of ours beside `path`, to `path`. What is at `path` is replaced
// only when it is ours, as judged after it has been moved away in the same step; a file not
// ours gets its place back (kInTheWay) and `temporary` is removed. Where the file system
// cannot swap two names, what is there is first moved to a name of our own and looked at
// there; where it cannot rename without replacing, a hard link takes the free name; where
// it has no hard links either, the name is looked at just before the rename.
Replacing put_in_place(const std::string& temporary, const std::string& path, IsOurs is_ours);

// Removes `path` when it is ours, judged likewise (`removed` says so); kInTheWay when it is
// not, and it is kept; kDone with `removed` false when nothing is there.
Replacing remove_if_ours(const std::string& path, IsOurs is_ours, bool& removed);

}  // namespace ravlo::gamedir
