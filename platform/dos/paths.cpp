// DOS paths and host paths: names and patterns as DOS compares them, the current directories,
// and the conversion between a DOS path on a drive and the host's path.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dos/filesystem.h"
#include "platform/dos/host_paths.h"

namespace ravlo::dos {

namespace {

// ASCII letters in lower case, whatever the locale; every other byte as it is. Names are
// compared, matched and sorted by this one folding.
constexpr char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

namespace detail {

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

void resolve_parts(std::vector<std::string_view>& parts, std::string_view path,
                   bool (*is_separator)(char)) {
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
}

std::string normal_host_path(std::string_view path) {
  std::vector<std::string_view> parts;
  resolve_parts(parts, path, [](char c) { return c == '/'; });
  if (parts.empty()) return "/";
  std::string normal;
  for (std::string_view part : parts) {
    normal += '/';
    normal += part;
  }
  return normal;
}

}  // namespace detail

using detail::has_drive_prefix;
using detail::upper;

namespace {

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
  auto same = [](char a, char b) { return lower_ascii(a) == lower_ascii(b); };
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

bool name_before(const char* a, const char* b) {
  for (std::size_t i = 0;; ++i) {
    const auto x = static_cast<unsigned char>(lower_ascii(a[i]));
    const auto y = static_cast<unsigned char>(lower_ascii(b[i]));
    if (x != y) return x < y;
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
  if (rest.empty() || !is_separator(rest.front())) {
    detail::resolve_parts(parts, std::string_view(base).substr(2), is_separator);
  }
  detail::resolve_parts(parts, rest, is_separator);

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
