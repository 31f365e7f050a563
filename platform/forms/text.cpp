/*
 * Converts text between UTF-8 and code points and builds the case, number and wrapping helpers
 * beside that. Decoding and encoding are a matched pair: a byte that fails to decode becomes a
 * marker code point, which the encoder turns back into the same byte. Wrapping relies on both,
 * decoding first so that widths count code points and not bytes, then encoding each finished line.
 * The functions share no state.
 */
#include "platform/forms/text.h"

#include "platform/screen/cells.h"

namespace ravlo::forms {

// An invalid sequence gives up only its first byte, and decoding resumes at the next one: the
// bytes E2 41 become U+DCE2 and then 'A'.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80           ? 1
                 : (byte >> 5) == 0x6  ? 2
                 : (byte >> 4) == 0xE  ? 3
                 : (byte >> 3) == 0x1E ? 4
                                       : 0;
    char32_t code = length == 1   ? byte
                    : length == 2 ? (byte & 0x1F)
                    : length == 3 ? (byte & 0x0F)
                                  : (byte & 0x07);
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (valid && length > 1) {
      // Indexed by sequence length. Overlong forms such as C0 80 are refused because they would be
      // encoded back shorter, and surrogates because ED B2 80 would otherwise yield U+DC80, the
      // marker for a lone byte 80.
      const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        valid = false;
    }
    if (!valid) {
      out += static_cast<char32_t>(0xDC00 + byte);
      ++i;
      continue;
    }
    out += code;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);  // a byte that was not UTF-8 goes back as it was
    } else {
      screen::append_utf8(out, c);
    }
  }
  return out;
}

char32_t fold_case(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals but has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_case(static_cast<unsigned char>(a[i])) != fold_case(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string number_text(int number) {
  // Widened first because the lowest int has no positive counterpart in int.
  const long long wide = number;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(wide < 0 ? -wide : wide);
  return text;
}

// Fills a line word by word, with runs of blanks between words reduced to one. At width 6, "aa bbb
// c" gives "aa bbb" (2 + 1 + 3 fits) and then "c". The width must be at least 1, since cutting a
// long word shortens it by that much per round.
std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::vector<std::string> lines;
  const std::u32string all = decode_utf8(text);
  std::u32string line;
  std::size_t i = 0;
  auto flush = [&] {
    while (!line.empty() && line.back() == U' ') line.pop_back();
    lines.push_back(encode_utf8(line));
    line.clear();
  };
  while (i < all.size()) {
    if (all[i] == U'\n') {
      flush();
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < all.size() && all[end] != U' ' && all[end] != U'\n') ++end;
    std::u32string word = all.substr(i, end - i);
    const auto limit = static_cast<std::size_t>(width);
    if (!line.empty() && line.size() + 1 + word.size() > limit) flush();
    while (word.size() > limit) {
      if (!line.empty()) flush();
      line = word.substr(0, limit);
      flush();
      word.erase(0, limit);
    }
    if (!line.empty()) line += U' ';
    line += word;
    i = end;
    while (i < all.size() && all[i] == U' ') ++i;
  }
  // Empty text still yields one empty line, while a line break at the very end adds none.
  if (!line.empty() || lines.empty()) flush();
  return lines;
}

}  // namespace ravlo::forms
