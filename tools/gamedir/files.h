// The files ravlo-gamedir reads, which may be anything by the time it gets to them: a FIFO
// or a device where a store's list was, say.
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

}  // namespace ravlo::gamedir
