// What a cell shows for each kind of code point, and how text is cut into cells.
#include <gtest/gtest.h>

#include "platform/screen/painter.h"

namespace ravlo::screen {
namespace {

TEST(CellGlyph, KeepsPrintableSingleWidthAndReplacesTheRest) {
  struct Case {
    char32_t in;
    char32_t out;
    const char* what;
  };
  const Case cases[] = {
      {U'A', U'A', "ASCII"},
      {U'~', U'~', "last printable ASCII"},
      {U'\u00E9', U'\u00E9', "Latin-1 letter"},
      {U'\u00A0', U'\u00A0', "no-break space"},
      {U'\u2550', U'\u2550', "box drawing"},
      {U'\u0416', U'\u0416', "Cyrillic"},
      {U'\uFFFD', U'\uFFFD', "replacement character"},
      {0x00, U'?', "NUL"},
      {0x09, U'?', "tab"},
      {0x1B, U'?', "escape"},
      {0x7F, U'?', "DEL"},
      {0x85, U'?', "C1 next line"},
      {0x9B, U'?', "C1 control sequence introducer"},
      {0xDCFF, U'?', "a byte that was not UTF-8"},
      {U'\u0301', U'?', "combining accent"},
      {U'\u200D', U'?', "zero-width joiner"},
      {U'\u202E', U'?', "right-to-left override"},
      {U'\uFEFF', U'?', "byte order mark"},
      {U'\u6F22', U'?', "CJK ideograph (two cells)"},
      {U'\uAC00', U'?', "Hangul syllable (two cells)"},
      {U'\uFF21', U'?', "full-width letter"},
      {U'\U0001F600', U'?', "emoji"},
      {U'\U0001D400', U'\U0001D400', "mathematical letter (one cell)"},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_glyph(c.in), c.out) << c.what;
}

TEST(CellGlyph, ReaderCountsInvalidBytesOneByOne) {
  // Each byte of a broken sequence is a code point of its own, as text boxes count them.
  const std::string text = "a\xC3(\xE2\x82z\xF0\x9F\x98\x80";
  std::u32string read;
  for (Utf8Reader reader(text); !reader.done();) read += reader.next();
  const std::u32string expected = {U'a',          0xDC00 + 0xC3, U'(',         0xDC00 + 0xE2,
                                   0xDC00 + 0x82, U'z',          U'\U0001F600'};
  EXPECT_EQ(read, expected);
  EXPECT_EQ(cell_count(text), 7);
  // Overlong forms and encoded surrogates are not characters.
  EXPECT_EQ(cell_count("\xC0\xAF"), 2);
  EXPECT_EQ(cell_count("\xED\xA0\x80"), 3);
}

TEST(Painter, TextIsClippedAndSkipsLeadingCharacters) {
  screen::CellBuffer cells;
  const Painter paint(cells, {0, 10, 1, 4});
  EXPECT_EQ(paint.text(8, 0, "abcdefgh", {}, 8), 8);
  EXPECT_EQ(cells.row_text(0).substr(8, 8), "  cdef  ");
  EXPECT_EQ(paint.text(10, 0, "\xC3\xA9tude", {}, 3, 1), 3);
  EXPECT_EQ(cells.row_text(0).substr(10, 4), "tudf");
}

}  // namespace
}  // namespace ravlo::screen
