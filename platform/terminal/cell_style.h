// How a cell's DOS colours and code page 437 glyph are shown on a given terminal. Pure
// functions, apart from the pair table's record of what it has handed out.
#pragma once

#include <cstdint>
#include <optional>

namespace ravlo::terminal {

// The ANSI colour number (0-15) of a DOS colour (0-15): DOS counts blue as 1 and red as 4,
// ANSI the other way round; likewise cyan and brown (yellow).
int ansi_colour(std::uint8_t dos_colour);

// The colours and attributes to draw a cell with on a terminal of `colours` colours.
struct TerminalStyle {
  int fg = 7;
  int bg = 0;
  bool bold = false;     // stands in for a bright foreground on an 8-colour terminal
  bool reverse = false;  // stands in for a background on a terminal without colour
  bool coloured = true;
};
TerminalStyle style_for(std::uint8_t dos_fg, std::uint8_t dos_bg, int colours);

// The stand-in for a glyph where Unicode cannot be shown: a line-drawing character of the
// terminal (its alternate-character-set letter, as in ACS_HLINE = 'q'), else ASCII.
struct StandIn {
  char line_drawing = 0;  // 0: none; draw `ascii`
  char ascii = '?';
};
StandIn stand_in(char32_t glyph);

}  // namespace ravlo::terminal
