/*
 * Translates DOS colour numbers and glyphs into what a terminal of a given ability can show.
 * `colour_depth` settles how many colours to draw with, and `style_for` turns such a depth into
 * direct values, 256-table entries, ANSI numbers or bare attributes. `stand_in` works apart from
 * colour and swaps a glyph for a line-drawing letter with an ASCII fallback. The tables are
 * constants and nothing is remembered between calls, so calls may come in any order.
 */
#include "platform/terminal/cell_style.h"

#include <array>
#include <string_view>

namespace ravlo::terminal {

namespace {

constexpr std::uint8_t kDarkGrey = 8;

// Indexed by DOS colour, so blue is 1 and red is 4; the values themselves are 0xRRGGBB.
constexpr std::uint32_t kVga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The value of an entry of the 256-colour table from 16 on: a 6 x 6 x 6 cube, then 24 greys.
constexpr std::uint32_t table_rgb(int entry) {
  // The greys run from 8 (entry 232) to 238 (entry 255) in steps of 10. An entry below 16 must not
  // get here: its cube index would be negative.
  if (entry >= 232) {
    const std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(entry - 232);
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::uint32_t kLevel[6] = {0, 95, 135, 175, 215, 255};
  // Red counts in 36s, green in 6s, blue in ones: entry 130 is 114 into the cube, so levels 3, 1,
  // 0, which is 0xAF5F00.
  const int cube = entry - 16;
  return kLevel[cube / 36] << 16 | kLevel[cube / 6 % 6] << 8 | kLevel[cube % 6];
}

// Squared distance, enough for comparing. The channels become signed before the subtraction, since
// an unsigned difference would wrap; the largest sum, 195075, fits an int.
constexpr int distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Worked out at compile time. Light grey 0xAAAAAA gets entry 248 (168 a channel, distance 12)
// rather than the cube's 175 a channel (distance 75).
constexpr std::array<int, 16> kNearest256 = [] {
  std::array<int, 16> nearest{};
  for (int colour = 0; colour < 16; ++colour) {
    int best = 16;
    for (int entry = 17; entry < 256; ++entry) {
      // Strictly less, so that of equally near entries the lowest stays.
      if (distance(table_rgb(entry), kVga[colour]) < distance(table_rgb(best), kVga[colour])) {
        best = entry;
      }
    }
    nearest[static_cast<std::size_t>(colour)] = best;
  }
  return nearest;
}();

}  // namespace

std::uint32_t vga_rgb(std::uint8_t dos_colour) { return kVga[dos_colour & 15]; }

int nearest_256(std::uint8_t dos_colour) {
  return kNearest256[static_cast<std::size_t>(dos_colour & 15)];
}

ColourChoice colour_depth(const char* requested, const char* no_colour, const char* colorterm,
                          bool rgb_flag, int terminfo_colours) {
  using Source = ColourChoice::Source;
  static constexpr struct {
    std::string_view name;
    int depth;
  } kChoices[] = {{"truecolor", kDirectColour},
                  {"24bit", kDirectColour},
                  {"256", 256},
                  {"16", 16},
                  {"8", 8},
                  {"mono", 0}};
  const std::string_view choice = requested != nullptr ? requested : "";
  // Names must match exactly, case included. A match returns before the terminal's own count is
  // looked at, so a user can force colours on a terminal that reports none.
  for (const auto& known : kChoices) {
    if (choice == known.name) return {known.depth, Source::kUser, false};
  }
  const bool unknown = !choice.empty();
  if (no_colour != nullptr && *no_colour != '\0') return {0, Source::kNoColour, unknown};
  // Tested before `colorterm`, so that variable cannot give colours to a terminal whose count is
  // below 8, negative counts included.
  if (terminfo_colours < 8) return {0, Source::kTerminal, unknown};
  const std::string_view direct = colorterm != nullptr ? colorterm : "";
  if (direct == "truecolor" || direct == "24bit" || rgb_flag) {
    return {kDirectColour, Source::kTerminal, unknown};
  }
  // The count goes out as it is, not rounded to a known depth: 88 is later handled by the
  // 16-colour case of `style_for`.
  return {terminfo_colours, Source::kTerminal, unknown};
}

int ansi_colour(std::uint8_t dos_colour) {
  // Bit 0 (blue) and bit 2 (red) trade places; the brightness bit stays.
  static constexpr int kDim[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Bright red, 12, has low bits 4, which map to 1; adding the 8 back gives 9.
  return kDim[dos_colour & 7] + (dos_colour & 8);
}

bool light_without_colour(std::uint8_t dos_colour) {
  // Brighter than dark grey, by the VGA value's luma: blue, red and magenta are darker than
  // dark grey, so the white-on-blue of a selection reads as plain against a grey window's
  // reverse video, not as the same reverse video in bold.
  const auto luma = [](std::uint32_t rgb) {
    // The weights add up to 1000, so dark grey comes to 85000; red's 50830 stays below it, green's
    // 99790 is above.
    return 299 * (rgb >> 16 & 0xFF) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF);
  };
  return luma(vga_rgb(dos_colour)) > luma(vga_rgb(kDarkGrey));
}

TerminalStyle style_for(std::uint8_t dos_fg, std::uint8_t dos_bg, int colours) {
  TerminalStyle style;
  const bool bright_fg = (dos_fg & 8) != 0;
  if (colours >= kDirectColour) {
    style.fg = static_cast<int>(vga_rgb(dos_fg));
    style.bg = static_cast<int>(vga_rgb(dos_bg));
  } else if (colours >= 256) {
    style.fg = nearest_256(dos_fg);
    style.bg = nearest_256(dos_bg);
  } else if (colours >= 16) {
    style.fg = ansi_colour(dos_fg & 15);
    style.bg = ansi_colour(dos_bg & 15);
  } else if (colours >= 8) {
    // Brightness is cut from both colours, and the foreground's alone returns as bold: white on
    // blue (15 on 1) gives 7 on 4 in bold, while a dark grey background becomes black.
    style.fg = ansi_colour(dos_fg & 7);
    style.bg = ansi_colour(dos_bg & 7);
    style.bold = bright_fg;
  } else {
    // Monochrome: light backgrounds (a form's grey) read as reverse video, dark ones (a
    // selection's blue) as plain.
    style.coloured = false;
    // `fg` and `bg` keep their defaults here and mean nothing once `coloured` is false. Black on
    // light grey gives reverse without bold.
    style.bold = bright_fg;
    style.reverse = light_without_colour(dos_bg);
  }
  return style;
}

StandIn stand_in(char32_t glyph) {
  // Printable ASCII stands for itself; control characters and DEL fall through to the '?' at the
  // end.
  if (glyph >= 0x20 && glyph < 0x7F) return {0, static_cast<char>(glyph)};
  switch (glyph) {
    // Terminals' line drawing has single lines only. Lines that are double in either
    // direction are marked, so that they stand out in another way.
    case U'\u2500':
      return {'q', '-'};
    case U'\u2550':
      return {'q', '=', true};
    case U'\u2502':
      return {'x', '|'};
    case U'\u2551':
      // The ASCII is the same as for the single line, so `doubled` alone tells them apart.
      return {'x', '|', true};
    case U'\u250C':
      return {'l', '+'};
    case U'\u2554':
    case U'\u2552':
    case U'\u2553':
      return {'l', '+', true};
    case U'\u2510':
      return {'k', '+'};
    case U'\u2557':
    case U'\u2555':
    case U'\u2556':
      return {'k', '+', true};
    case U'\u2514':
      return {'m', '+'};
    case U'\u255A':
    case U'\u2558':
    case U'\u2559':
      return {'m', '+', true};
    case U'\u2518':
      return {'j', '+'};
    case U'\u255D':
    case U'\u255B':
    case U'\u255C':
      return {'j', '+', true};
    case U'\u251C':
      return {'t', '+'};
    case U'\u2560':
    case U'\u255E':
    case U'\u255F':
      return {'t', '+', true};
    case U'\u2524':
      return {'u', '+'};
    case U'\u2563':
    case U'\u2561':
    case U'\u2562':
      return {'u', '+', true};
    case U'\u252C':
      return {'w', '+'};
    case U'\u2566':
    case U'\u2564':
    case U'\u2565':
      return {'w', '+', true};
    case U'\u2534':
      return {'v', '+'};
    case U'\u2569':
    case U'\u2567':
    case U'\u2568':
      return {'v', '+', true};
    case U'\u253C':
      return {'n', '+'};
    case U'\u256C':
    case U'\u256A':
    case U'\u256B':
      return {'n', '+', true};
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
      // The character '0', a real line-drawing letter, unlike the number 0 that means none.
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
    case U'\u21A8':
      return {0, '|'};
    case U'\u2194':
      return {0, '-'};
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
