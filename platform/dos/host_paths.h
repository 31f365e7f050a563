// Helpers that the DOS layer's units share: host paths and host tables, and drive letters and
// names as DOS compares them. Not part of the layer's interface; exposed for the layer's own
// tests.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace ravlo::dos::detail {

// Appends the names of `path`, split where `is_separator` says, to `parts`: "." is left out
// and ".." takes the last name off again (none above the root).
void resolve_parts(std::vector<std::string_view>& parts, std::string_view path,
                   bool (*is_separator)(char));

// An absolute host path with "." and ".." resolved and repeated '/' collapsed, no trailing
// '/' except for "/". A relative path is taken relative to "/".
std::string normal_host_path(std::string_view path);

// The host path of `name` in the host directory `directory`: "/NAME" in the root,
// "DIRECTORY/NAME" elsewhere.
inline std::string join_host_path(const std::string& directory, std::string_view name) {
  std::string joined = directory == "/" ? std::string() : directory;
  joined += '/';
  joined += name;
  return joined;
}

// The mount points in a /proc/self/mountinfo text that are volumes the user mounted:
// /media/VOL, /media/USER/VOL, /run/media/VOL, /run/media/USER/VOL, /mnt/VOL and /mnt/X/VOL,
// sorted and without repeats. Mount points holding a backslash are left out.
std::vector<std::string> volume_mount_points(std::string_view mountinfo);

struct Entry {
  std::string name;
  bool directory = false;
};

// A drive letter in upper case.
inline char upper(char letter) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

// Whether `path` starts with a drive letter and a colon ("C:", "d:\WADS").
inline bool has_drive_prefix(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Equal when compared without regard to the case of ASCII letters; other bytes as they are.
bool equal_folded(std::string_view a, std::string_view b);

}  // namespace ravlo::dos::detail
