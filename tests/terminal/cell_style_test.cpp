#include "platform/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/screen/cells.h"

namespace ravlo::terminal {
namespace {

TEST(CellStyle, DosColoursMapToAnsiNumbers) {
  // DOS: black blue green cyan red magenta brown grey; ANSI: black red green yellow blue
  // magenta cyan white. The brightness bit is the same in both.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) {
    EXPECT_EQ(ansi_colour(static_cast<std::uint8_t>(dos)), expected[dos]) << "DOS colour " << dos;
  }
}

TEST(CellStyle, FewerColoursUseBoldAndDimBackgrounds) {
  struct Row {
    std::uint8_t fg, bg;
    int colours;
    TerminalStyle style;
  };
  const Row rows[] = {
      // 16 colours and more: every colour as it is.
      {screen::kYellow, screen::kBlue, 256, {11, 4, false, false, true}},
      {screen::kBlack, screen::kLightGrey, 16, {0, 7, false, false, true}},
      // 8 colours: a bright foreground is bold, a bright background its dim colour.
      {screen::kYellow, screen::kBlue, 8, {3, 4, true, false, true}},
      {screen::kBlack, screen::kLightCyan, 8, {0, 6, false, false, true}},
      // No colour: light backgrounds in reverse video.
      {screen::kBlack, screen::kLightGrey, 0, {7, 0, false, true, false}},
      {screen::kBrightWhite, screen::kBlack, 0, {7, 0, true, false, false}},
  };
  for (const Row& row : rows) {
    const TerminalStyle got = style_for(row.fg, row.bg, row.colours);
    const std::string where = "fg " + std::to_string(row.fg) + " bg " + std::to_string(row.bg) +
                              " on " + std::to_string(row.colours) + " colours";
    if (row.style.coloured) {
      EXPECT_EQ(got.fg, row.style.fg) << where;
      EXPECT_EQ(got.bg, row.style.bg) << where;
    }
    EXPECT_EQ(got.bold, row.style.bold) << where;
    EXPECT_EQ(got.reverse, row.style.reverse) << where;
    EXPECT_EQ(got.coloured, row.style.coloured) << where;
  }
}

TEST(StandIn, EveryCp437GlyphHasAStandIn) {
  // Box lines become the terminal's line drawing; shades and blocks '#'; ASCII stays.
  struct Row {
    std::uint8_t code;
    char line_drawing;
    char ascii;
  };
  const Row rows[] = {
      {0xC4, 'q', '-'}, {0xCD, 'q', '-'}, {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xDA, 'l', '+'},
      {0xC9, 'l', '+'}, {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xC0, 'm', '+'}, {0xC8, 'm', '+'},
      {0xD9, 'j', '+'}, {0xBC, 'j', '+'}, {0xB0, 'a', '#'}, {0xDB, '0', '#'}, {0x19, '.', 'v'},
      {0x18, '-', '^'}, {'A', 0, 'A'},    {' ', 0, ' '},
  };
  for (const Row& row : rows) {
    const StandIn got = stand_in(screen::cp437_to_unicode(row.code));
    EXPECT_EQ(got.line_drawing, row.line_drawing) << "code " << int(row.code);
    EXPECT_EQ(got.ascii, row.ascii) << "code " << int(row.code);
  }
  for (int code = 0; code < 256; ++code) {
    const StandIn got = stand_in(screen::cp437_to_unicode(static_cast<std::uint8_t>(code)));
    EXPECT_TRUE(got.ascii >= 0x20 && got.ascii < 0x7F) << "code " << code;
  }
}

}  // namespace
}  // namespace ravlo::terminal
