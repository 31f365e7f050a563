#include "platform/terminal/cell_style.h"

namespace ravlo::terminal {

int ansi_colour(std::uint8_t dos_colour) {
  // Bit 0 (blue) and bit 2 (red) trade places; the brightness bit stays.
  static constexpr int kDim[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDim[dos_colour & 7] + (dos_colour & 8);
}

TerminalStyle style_for(std::uint8_t dos_fg, std::uint8_t dos_bg, int colours) {
  TerminalStyle style;
  const bool bright_fg = (dos_fg & 8) != 0;
  if (colours >= 16) {
    style.fg = ansi_colour(dos_fg & 15);
    style.bg = ansi_colour(dos_bg & 15);
  } else if (colours >= 8) {
    style.fg = ansi_colour(dos_fg & 7);
    style.bg = ansi_colour(dos_bg & 7);
    style.bold = bright_fg;
  } else {
    // Monochrome: light backgrounds (a form's grey) read as reverse video.
    style.coloured = false;
    style.bold = bright_fg;
    style.reverse = (dos_bg & 15) != 0 && (dos_bg & 15) != 8;
  }
  return style;
}

StandIn stand_in(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return {0, static_cast<char>(glyph)};
  switch (glyph) {
    // Single and double box lines alike: terminals' line drawing has single lines only.
    case U'\u2500':
    case U'\u2550':
      return {'q', '-'};
    case U'\u2502':
    case U'\u2551':
      return {'x', '|'};
    case U'\u250C':
    case U'\u2554':
    case U'\u2552':
    case U'\u2553':
      return {'l', '+'};
    case U'\u2510':
    case U'\u2557':
    case U'\u2555':
    case U'\u2556':
      return {'k', '+'};
    case U'\u2514':
    case U'\u255A':
    case U'\u2558':
    case U'\u2559':
      return {'m', '+'};
    case U'\u2518':
    case U'\u255D':
    case U'\u255B':
    case U'\u255C':
      return {'j', '+'};
    case U'\u251C':
    case U'\u2560':
    case U'\u255E':
    case U'\u255F':
      return {'t', '+'};
    case U'\u2524':
    case U'\u2563':
    case U'\u2561':
    case U'\u2562':
      return {'u', '+'};
    case U'\u252C':
    case U'\u2566':
    case U'\u2564':
    case U'\u2565':
      return {'w', '+'};
    case U'\u2534':
    case U'\u2569':
    case U'\u2567':
    case U'\u2568':
      return {'v', '+'};
    case U'\u253C':
    case U'\u256C':
    case U'\u256A':
    case U'\u256B':
      return {'n', '+'};
    case U'\u2591':
      return {'a', '#'};  // light shade
    case U'\u2592':
      return {'a', '#'};
    case U'\u2593':
      return {'a', '#'};
    case U'\u2588':
    case U'\u2584':
    case U'\u2580':
    case U'\u258C':
    case U'\u2590':
    case U'\u25A0':
      return {'0', '#'};  // blocks
    case U'\u263B':
    case U'\u263A':
      return {0, '@'};
    case U'\u263C':
      return {0, '*'};
    case U'\u2022':
    case U'\u2219':
    case U'\u00B7':
      return {'~', '*'};  // bullets
    case U'\u25C4':
    case U'\u2190':
      return {',', '<'};
    case U'\u25BA':
    case U'\u2192':
      return {'+', '>'};
    case U'\u25B2':
    case U'\u2191':
      return {'-', '^'};
    case U'\u25BC':
    case U'\u2193':
      return {'.', 'v'};
    case U'\u2195':
    case U'\u2194':
    case U'\u21A8':
      return {0, '|'};
    case U'\u00B0':
      return {'f', 'o'};
    case U'\u00B1':
      return {'g', '+'};
    case U'\u2264':
      return {'y', '<'};
    case U'\u2265':
      return {'z', '>'};
    case U'\u03C0':
      return {'{', 'n'};
    case U'\u00A3':
      return {'}', 'L'};
    case U'\u00A0':
      return {0, ' '};
    default:
      return {0, '?'};
  }
}

}  // namespace ravlo::terminal
