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
  // Tracked apart from word's length because a quoted empty string ('') is a word too;
  // dropped_file_paths skips it later.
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
      // An unclosed quote takes the rest of the text. Setting i to the closing quote lets the
      // loop's own ++i step past it.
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
      // A backslash that ends the text has nothing to escape and is kept literally by the branch
      // below.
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
  // The caller must have checked the prefix, since it is cut off here unseen.
  uri.remove_prefix(kScheme.size());
  const std::size_t path_start = uri.find('/');
  if (path_start == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, path_start);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string path;
  for (std::size_t i = path_start; i < uri.size(); ++i) {
    // Both digits must lie inside the text: "%20" gives 2 * 16 + 0 = 32, a blank, while "%2" at
    // the end or "%zz" stays as written.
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

// A word of a paste, and the host path it names; none for a URI of another kind or another
// machine's file.
struct Word {
  std::string text;
  std::optional<std::string> path;
};

std::vector<Word> dropped_words(std::string_view pasted, std::string_view host_current_directory) {
  std::vector<Word> words;
  for (std::string& word : shell_words(pasted)) {
    if (word.empty()) continue;
    std::optional<std::string> path;
    if (word.starts_with("file://")) {
      path = file_uri_path(word);
    } else if (word.find("://") != std::string::npos) {
      // another kind of URI
    } else if (word.front() == '/') {
      path = word;
    } else {
      path = std::string(host_current_directory);
      if (!path->ends_with('/')) *path += '/';
      *path += word;
    }
    words.push_back({std::move(word), std::move(path)});
  }
  return words;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> dropped_file_paths(std::string_view pasted,
                                            std::string_view host_current_directory) {
  std::vector<std::string> paths;
  for (Word& word : dropped_words(pasted, host_current_directory)) {
    if (word.path) paths.push_back(std::move(*word.path));
  }
  return paths;
}

std::vector<DroppedWad> dropped_wads(const dos::FileSystem& files, std::string_view pasted) {
  std::vector<DroppedWad> wads;
  for (Word& word : dropped_words(pasted, files.host_current_directory())) {
    if (!word.path) {
      wads.push_back({std::move(word.text), "", "", kNotAFileHere});
      continue;
    }
    const std::string& host = *word.path;
    if (host.size() < 4 || !forms::equal_ignoring_case(host.substr(host.size() - 4), ".WAD")) {
      wads.push_back({host, "", "", kNotAWad});
      continue;
    }
    const std::optional<std::string> dos_path = files.to_dos(host);
    if (!dos_path) {
      wads.push_back({host, "", "", kUnnameable});
      continue;
    }
    const std::size_t cut = dos_path->rfind('\\');
    DroppedWad wad{host,
                   cut == 2 ? dos_path->substr(0, 3) : dos_path->substr(0, cut),
                   dos_path->substr(cut + 1),
                   {}};
    if (wad.name.starts_with('.')) {
      wad.left_out = kHiddenFile;
    } else {
      try {
        // A name the file list would show; else whether it names anything at all.
        if (!contains(files.files(wad.directory, wad.name), wad.name)) {
          wad.left_out =
              contains(files.names(wad.directory, wad.name), wad.name) ? kNotAFile : kFileNotFound;
        }
      } catch (const dos::Unreachable&) {
        wad.left_out = kPathNotFound;
      }
    }
    wads.push_back(std::move(wad));
  }
  return wads;
}

std::string left_out_message(
    const std::vector<std::pair<std::string, std::string_view>>& left_out) {
  // A message box shows 18 lines of 76 columns: the heading, then a line for each file, or
  // for as many as fit and one that counts the others.
  constexpr std::size_t kWidth = 76;
  constexpr std::size_t kLines = 17;
  const std::size_t shown = left_out.size() <= kLines ? left_out.size() : kLines - 1;
  std::string message = "Not added:";
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& [path, reason] = left_out[i];
    const std::size_t room = kWidth - std::min(kWidth - 8, reason.size() + 3);
    std::u32string shown_path = forms::decode_utf8(path);
    if (shown_path.size() > room)
      shown_path = U"..." + shown_path.substr(shown_path.size() - room + 3);
    // Appended in steps: GCC 12 takes "\n" + a temporary for an overlapping copy.
    message += '\n';
    message += reason;
    message += " - ";
    message += forms::encode_utf8(shown_path);
  }
  if (shown < left_out.size()) {
    message += "\n... and ";
    message += std::to_string(left_out.size() - shown);
    message += " more";
  }
  return message;
}

}  // namespace ravlo::program::choosers
