// The 80 x 25 text screen as cells, shared by the renderer and every back end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ravlo::screen {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// The sixteen text-mode colours, numbered as on a DOS screen.
enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
};

// One character cell. The glyph is a Unicode code point that is always a single-width,
// printable character: text is made safe before it reaches a cell.
struct Cell {
  char32_t glyph = U' ';
  std::uint8_t fg = kLightGrey;
  std::uint8_t bg = kBlack;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellBuffer {
 public:
  Cell& at(int x, int y) { return cells_[static_cast<std::size_t>(y * kColumns + x)]; }
  const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * kColumns + x)]; }
  static bool contains(int x, int y) { return x >= 0 && y >= 0 && x < kColumns && y < kRows; }
  void fill(Cell cell) { cells_.fill(cell); }
  // Row y as UTF-8 text, 80 glyphs wide: what a user reads on that line.
  std::string row_text(int y) const;
  friend bool operator==(const CellBuffer&, const CellBuffer&) = default;

 private:
  std::array<Cell, kColumns * kRows> cells_{};
};

// What the screen-reader mode shows in place of the cells: the words that say what the
// screen holds now, one text that the terminal wraps where it must, with the cursor on it.
struct Words {
  std::u32string text;  // glyphs that each take one cell, made safe as a cell's are
  int caret = 0;        // the character the cursor stands on; text.size(): after the last
  bool caret_visible = false;
  friend bool operator==(const Words&, const Words&) = default;
};

// What a back end shows: the cells, where the terminal's cursor stands and which rows must
// stay in view.
struct Frame {
  CellBuffer cells;
  // The cursor stands on the focused control, hidden, so that screen readers and braille
  // displays follow the focus; it shows only as a text box's caret. Not placed: nothing has
  // the focus, and the cursor may stay wherever it is.
  bool cursor_placed = false;
  bool caret_visible = false;
  int caret_x = 0;
  int caret_y = 0;
  // The rows of the active window, first and last: a terminal with fewer rows than the
  // screen shows a view that holds them. None (last before first): the view stays.
  int keep_top = 0;
  int keep_bottom = -1;
  // The screen-reader mode: the words a back end shows instead of the cells, which it then
  // leaves unshown (a screen reader reads every change of the screen's text).
  std::optional<Words> words;
};

// Code page 437 character code to its Unicode equivalent (0 maps to a blank).
char32_t cp437_to_unicode(std::uint8_t code);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t glyph);

}  // namespace ravlo::screen
