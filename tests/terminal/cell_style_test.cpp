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
      // Direct colour: the VGA values; 256 colours: the nearest entries of the table.
      {screen::kYellow, screen::kBlue, kDirectColour, {0xFFFF55, 0x0000AA, false, false, true}},
      {screen::kYellow, screen::kBlue, 256, {227, 19, false, false, true}},
      // 16 colours: every colour as the terminal's own.
      {screen::kYellow, screen::kBlue, 16, {11, 4, false, false, true}},
      {screen::kBlack, screen::kLightGrey, 16, {0, 7, false, false, true}},
      // 8 colours: a bright foreground is bold, a bright background its dim colour.
      {screen::kYellow, screen::kBlue, 8, {3, 4, true, false, true}},
      {screen::kBlack, screen::kLightCyan, 8, {0, 6, false, false, true}},
      // No colour: backgrounds lighter than dark grey in reverse video, so that a
      // selection's white on blue is plain against a grey window's reverse.
      {screen::kBlack, screen::kLightGrey, 0, {7, 0, false, true, false}},
      {screen::kBrightWhite, screen::kBlack, 0, {7, 0, true, false, false}},
      {screen::kBrightWhite, screen::kBlue, 0, {7, 0, true, false, false}},
      {screen::kYellow, screen::kRed, 0, {7, 0, true, false, false}},
      {screen::kBlack, screen::kCyan, 0, {7, 0, false, true, false}},
      {screen::kBlack, screen::kBrown, 0, {7, 0, false, true, false}},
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
  // Box lines become the terminal's line drawing, double ones '=' in ASCII; shades and
  // blocks '#'; ASCII stays.
  struct Row {
    std::uint8_t code;
    char line_drawing;
    char ascii;
  };
  const Row rows[] = {
      {0xC4, 'q', '-'},
      {0xCD, 'q', '='},
      {0xB3, 'x', '|'},
      {0xBA, 'x', '|'},
      {0xDA, 'l', '+'},
      {0xC9, 'l', '+'},
      {0xBF, 'k', '+'},
      {0xBB, 'k', '+'},
      {0xC0, 'm', '+'},
      {0xC8, 'm', '+'},
      {0xD9, 'j', '+'},
      {0xBC, 'j', '+'},
      {0xB0, 'a', '#'},
      {0xDB, '0', '#'},
      {0x19, '.', 'v'},
      {0x18, '-', '^'},
      {'A', 0, 'A'},
      {' ', 0, ' '},
      // Shades, blocks, arrows and the mouse cursors' glyphs (0x02, 0x0F, 0x12, 0x19, 0x1D).
      {0xB1, 'a', '#'},
      {0xB2, 'a', '#'},
      {0xDC, '0', '#'},
      {0x10, '+', '>'},
      {0x11, ',', '<'},
      {0x1E, '-', '^'},
      {0x1F, '.', 'v'},
      {0x02, 0, '@'},
      {0x0F, 0, '*'},
      {0x12, 0, '|'},
      {0x1D, 0, '-'},
      {0x07, '~', '*'},
  };
  for (const Row& row : rows) {
    const StandIn got = stand_in(screen::cp437_to_unicode(row.code));
    EXPECT_EQ(got.line_drawing, row.line_drawing) << "code " << int(row.code);
    EXPECT_EQ(got.ascii, row.ascii) << "code " << int(row.code);
  }
  for (int code = 0; code < 256; ++code) {
    const StandIn got = stand_in(screen::cp437_to_unicode(static_cast<std::uint8_t>(code)));
    EXPECT_TRUE(got.ascii >= 0x20 && got.ascii < 0x7F) << "code " << code;
    // Only the blanks (0, the space, the no-break space) may stand in as a blank.
    if (code != 0 && code != 0x20 && code != 0xFF) {
      EXPECT_NE(got.ascii, ' ') << "code " << code;
    }
  }
}

TEST(StandIn, OnlyLinesThatAreDoubleAreMarked) {
  for (int code : {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xD5, 0xD6, 0xCE}) {
    EXPECT_TRUE(stand_in(screen::cp437_to_unicode(static_cast<std::uint8_t>(code))).doubled)
        << "code " << code;
  }
  for (int code : {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC5, 0xB0, 0x41}) {
    EXPECT_FALSE(stand_in(screen::cp437_to_unicode(static_cast<std::uint8_t>(code))).doubled)
        << "code " << code;
  }
}

TEST(ColourDepth, TheUsersChoiceThenNoColorThenWhatTheTerminalSays) {
  using Source = ColourChoice::Source;
  struct Row {
    const char* requested;
    const char* no_colour;
    const char* colorterm;
    bool rgb;
    int terminfo;
    ColourChoice choice;
    bool worth_asking;
  };
  const Row rows[] = {
      {nullptr, nullptr, nullptr, false, 256, {256, Source::kTerminal}, true},
      {"", nullptr, "", false, 8, {8, Source::kTerminal}, true},
      {nullptr, nullptr, "truecolor", false, 256, {kDirectColour, Source::kTerminal}, false},
      {nullptr, nullptr, "24bit", false, 8, {kDirectColour, Source::kTerminal}, false},
      {nullptr, nullptr, nullptr, true, 256, {kDirectColour, Source::kTerminal}, false},
      // A terminal type without colour wins over COLORTERM, and has nothing to ask.
      {nullptr, nullptr, "truecolor", true, 0, {0, Source::kTerminal}, false},
      {"truecolor", nullptr, nullptr, false, 0, {kDirectColour, Source::kUser}, false},
      {"24bit", nullptr, nullptr, false, 8, {kDirectColour, Source::kUser}, false},
      {"256", nullptr, "truecolor", false, 8, {256, Source::kUser}, false},
      {"16", nullptr, "truecolor", true, 256, {16, Source::kUser}, false},
      {"8", nullptr, nullptr, false, 256, {8, Source::kUser}, false},
      {"mono", nullptr, nullptr, false, 256, {0, Source::kUser}, false},
      // NO_COLOR set and not empty: the mono look, unless the user chose a depth.
      {nullptr, "1", "truecolor", true, 256, {0, Source::kNoColour}, false},
      {nullptr, "", nullptr, false, 256, {256, Source::kTerminal}, true},
      {"256", "1", nullptr, false, 8, {256, Source::kUser}, false},
      // Not a depth: named as unknown, and the rest decides.
      {"lots", nullptr, nullptr, false, 16, {16, Source::kTerminal, true}, true},
      {"lots", "yes", nullptr, false, 16, {0, Source::kNoColour, true}, false},
      {"TRUECOLOR",
       nullptr,
       "truecolor",
       false,
       8,
       {kDirectColour, Source::kTerminal, true},
       false},
  };
  for (const Row& row : rows) {
    const ColourChoice choice =
        colour_depth(row.requested, row.no_colour, row.colorterm, row.rgb, row.terminfo);
    const auto shown = [](const char* text) { return text ? text : "(unset)"; };
    const std::string where = std::string(shown(row.requested)) + " / " + shown(row.no_colour) +
                              " / " + shown(row.colorterm) + " / " + std::to_string(row.rgb) +
                              " / " + std::to_string(row.terminfo);
    EXPECT_EQ(choice.depth, row.choice.depth) << where;
    EXPECT_EQ(choice.source, row.choice.source) << where;
    EXPECT_EQ(choice.unknown_request, row.choice.unknown_request) << where;
    EXPECT_EQ(choice.worth_asking(), row.worth_asking) << where;
  }
}

TEST(ColourDepth, TheVgaPaletteAndItsNearest256Entries) {
  const std::uint32_t vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const int nearest[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int dos = 0; dos < 16; ++dos) {
    EXPECT_EQ(vga_rgb(static_cast<std::uint8_t>(dos)), vga[dos]) << "DOS colour " << dos;
    EXPECT_EQ(nearest_256(static_cast<std::uint8_t>(dos)), nearest[dos]) << "DOS colour " << dos;
  }
}

}  // namespace
}  // namespace ravlo::terminal
