#include "tools/gamedir/steam_vdf.h"

#include <cctype>
#include <optional>

namespace ravlo::gamedir {
namespace {

// Blocks deeper than this are not followed: the file has three levels.
constexpr int kDeepest = 32;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  enum class Token { kString, kOpen, kClose, kEnd };

  // The next token; for kString, its text in `word`.
  Token next(std::string& word) {
    skip_blanks_and_comments();
    if (at_ >= text_.size()) return Token::kEnd;
    const char c = text_[at_];
    if (c == '{') return ++at_, Token::kOpen;
    if (c == '}') return ++at_, Token::kClose;
    word.clear();
    if (c == '"') {
      ++at_;
      while (at_ < text_.size() && text_[at_] != '"') {
        char d = text_[at_++];
        if (d == '\\' && at_ < text_.size()) {
          const char escaped = text_[at_++];
          d = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
        word += d;
      }
      if (at_ < text_.size()) ++at_;  // the closing quote
      return Token::kString;
    }
    // An unquoted word, up to a blank, a brace or a quote.
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           text_[at_] != '{' && text_[at_] != '}' && text_[at_] != '"') {
      word += text_[at_++];
    }
    return Token::kString;
  }

 private:
  void skip_blanks_and_comments() {
    while (at_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool is_number(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Reads the pairs of one block (after its "{") up to its "}", calling `found` with the
// path of each library in it. `level`: 0 the top, 1 inside "libraryfolders", 2 inside one
// library. Returns false at the end of the text or at damage.
template <typename Found>
bool read_block(Reader& reader, int level, bool in_folders, Found& found) {
  std::string key;
  std::string value;
  for (;;) {
    const Reader::Token token = reader.next(key);
    if (token == Reader::Token::kClose) return level > 0;
    if (token != Reader::Token::kString) return false;
    const Reader::Token after = reader.next(value);
    if (after == Reader::Token::kString) {
      if (level == 2 && in_folders && same_key(key, "path")) found(value);
      if (level == 1 && in_folders && is_number(key)) found(value);
    } else if (after == Reader::Token::kOpen) {
      if (level + 1 > kDeepest) return false;
      const bool folders =
          level == 0 ? same_key(key, "libraryfolders") : in_folders && level == 1 && is_number(key);
      if (!read_block(reader, level + 1, folders, found)) return false;
    } else {
      return false;
    }
  }
}

}  // namespace

std::vector<std::string> steam_library_folders(std::string_view text) {
  std::vector<std::string> folders;
  auto found = [&](const std::string& path) {
    if (!path.empty()) folders.push_back(path);
  };
  Reader reader(text);
  read_block(reader, 0, false, found);
  return folders;
}

}  // namespace ravlo::gamedir
