#include "choosers/dropped_files.h"

#include <algorithm>
#include <optional>

#include "platform/forms/text.h"

namespace ravlo::program::choosers {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The words of a shell line, quotes and backslashes taken away.
std::vector<std::string> shell_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (is_separator(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      word.append(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // In double quotes a backslash escapes only these.
        if (text[i] == '\\' && i + 1 < text.size() &&
            std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos) {
          ++i;
        }
        word += text[i];
      }
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a file:// URI of this machine (no host, or "localhost"); nullopt for any other.
std::optional<std::string> file_uri_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  uri.remove_prefix(kScheme.size());
  const std::size_t path_start = uri.find('/');
  if (path_start == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, path_start);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string path;
  for (std::size_t i = path_start; i < uri.size(); ++i) {
    const int high = uri[i] == '%' && i + 2 < uri.size() ? hex_value(uri[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(uri[i + 2]) : -1;
    if (low >= 0) {
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

}  // namespace

std::vector<std::string> dropped_file_paths(std::string_view pasted,
                                            std::string_view host_current_directory) {
  std::vector<std::string> paths;
  for (std::string& word : shell_words(pasted)) {
    if (word.empty()) continue;
    if (word.starts_with("file://")) {
      if (std::optional<std::string> path = file_uri_path(word)) paths.push_back(*path);
    } else if (word.find("://") != std::string::npos) {
      continue;  // another kind of URI
    } else if (word.front() == '/') {
      paths.push_back(std::move(word));
    } else {
      std::string path(host_current_directory);
      if (!path.ends_with('/')) path += '/';
      paths.push_back(path + word);
    }
  }
  return paths;
}

std::vector<DroppedWad> dropped_wads(const dos::FileSystem& files, std::string_view pasted) {
  std::vector<DroppedWad> wads;
  for (const std::string& host : dropped_file_paths(pasted, files.host_current_directory())) {
    if (host.size() < 4 || !forms::equal_ignoring_case(host.substr(host.size() - 4), ".WAD"))
      continue;
    const std::optional<std::string> dos_path = files.to_dos(host);
    if (!dos_path) {
      wads.push_back({"", "", false});
      continue;
    }
    const std::size_t cut = dos_path->rfind('\\');
    std::string directory = cut == 2 ? dos_path->substr(0, 3) : dos_path->substr(0, cut);
    std::string name = dos_path->substr(cut + 1);
    std::vector<std::string> listed;
    try {
      listed = files.files(directory, name);
    } catch (const dos::Unreachable&) {
    }
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) continue;
    wads.push_back({std::move(directory), std::move(name)});
  }
  return wads;
}

}  // namespace ravlo::program::choosers
