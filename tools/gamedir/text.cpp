/*
 * Builds new strings by plain byte scans, with no look at the locale or the file system;
 * variable() alone reads from outside, from the process environment. The functions share no state.
 */
#include "tools/gamedir/text.h"

#include <cstdlib>

namespace ravlo::gamedir {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dir_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  // An empty part between separators is kept: "a,,b," split at commas gives "a", "" and "b", and
  // empty text gives no parts.
  while (at < text.size()) {
    std::size_t end = text.find(separator, at);
    if (end == std::string_view::npos) end = text.size();
    parts.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  // getenv returns null for an unset name, and a std::string must not be built from null.
  return value ? value : "";
}

}  // namespace ravlo::gamedir
