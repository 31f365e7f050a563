// Small text helpers for captions and text boxes, which hold UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravlo::forms {

// The code points of a UTF-8 text; an invalid byte stands for itself as one code point in
// the range U+DC80..U+DCFF, so that nothing is lost and every byte can be shown as '?'.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);
char32_t fold_case(char32_t c);  // lower case for ASCII and Latin-1 letters
std::string upper_ascii(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
// A whole number as the system writes it: a sign character (a blank for zero and up, "-"
// below), then the digits without leading zeros, so 150 is " 150".
std::string number_text(int number);
// Words wrapped at `width` columns; a word longer than that is cut.
std::vector<std::string> wrap_text(std::string_view text, int width);

}  // namespace ravlo::forms
