// How a cell's DOS colours and code page 437 glyph are shown on a given terminal. Pure
// functions, apart from the pair table's record of what it has handed out.
#pragma once

#include <cstdint>
#include <optional>

namespace ravlo::terminal {

// Colour depths are counted as terminfo counts colours; direct colour is 2^24 of them.
inline constexpr int kDirectColour = 1 << 24;

// The ANSI colour number (0-15) of a DOS colour (0-15): DOS counts blue as 1 and red as 4,
// ANSI the other way round; likewise cyan and brown (yellow).
int ansi_colour(std::uint8_t dos_colour);
// The VGA text-mode palette's value of a DOS colour, as 0xRRGGBB.
std::uint32_t vga_rgb(std::uint8_t dos_colour);
// The entry of the 256-colour table (its colour cube and grey ramp, never the terminal's
// own sixteen) nearest to a DOS colour's VGA value.
int nearest_256(std::uint8_t dos_colour);

// The colour depth to draw with, and where it comes from.
struct ColourChoice {
  enum class Source { kTerminal, kUser, kNoColour };
  int depth = 0;
  Source source = Source::kTerminal;
  bool unknown_request = false;  // the user's choice named no depth; the terminal's is used
  // Whether asking the terminal could find a direct colour it keeps without saying so: the
  // depth is the terminal's, and it has colours but not direct ones.
  bool worth_asking() const {
    return source == Source::kTerminal && depth >= 8 && depth < kDirectColour;
  }
  friend bool operator==(const ColourChoice&, const ColourChoice&) = default;
};
// `requested` is the user's choice (RAVLO_COLORS: "truecolor" or "24bit", "256", "16", "8",
// "mono"), which wins. Else a `no_colour` (NO_COLOR) that is set and not empty gives none.
// Else what the terminal says: direct colour where `colorterm` is "truecolor" or "24bit" or
// terminfo has RGB or Tc, provided the terminal has colours at all. Unset or empty
// `requested` is no choice; any other value is unknown, and the rest decides.
ColourChoice colour_depth(const char* requested, const char* no_colour, const char* colorterm,
                          bool rgb_flag, int terminfo_colours);

// The colours and attributes to draw a cell with on a terminal of `colours` colours. The
// colours are ANSI numbers (up to 16 colours), 256-table entries, or 0xRRGGBB values
// (direct colour).
struct TerminalStyle {
  int fg = 7;
  int bg = 0;
  bool bold = false;     // stands in for a bright foreground on an 8-colour terminal
  bool reverse = false;  // stands in for a background on a terminal without colour
  bool coloured = true;
};
TerminalStyle style_for(std::uint8_t dos_fg, std::uint8_t dos_bg, int colours);
// Without colour, a colour brighter than dark grey is light: as a background it is shown in
// reverse video. Black, blue, red, magenta and dark grey are dark.
bool light_without_colour(std::uint8_t dos_colour);

// The stand-in for a glyph where Unicode cannot be shown: a line-drawing character of the
// terminal (its alternate-character-set letter, as in ACS_HLINE = 'q'), else ASCII; never a
// blank for a glyph that is not one. A double line has only single lines to stand in for it,
// so it is marked `doubled`: it is drawn in reversed colours, and the focused control and
// the active window, which double lines mark, still stand out.
struct StandIn {
  char line_drawing = 0;  // 0: none; draw `ascii`
  char ascii = '?';
  bool doubled = false;
};
StandIn stand_in(char32_t glyph);

}  // namespace ravlo::terminal
