// Clipped drawing into a cell buffer, and the rule that turns text into safe cell glyphs:
// what the controls draw their looks with.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen/cells.h"

namespace ravlo::screen {

// A rectangle of cells.
struct Rect {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  bool contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

// The whole screen.
inline constexpr Rect kScreen{0, 0, kRows, kColumns};

// Reads UTF-8 one code point at a time, exactly as the forms' decode_utf8 counts them: a byte
// that does not start a valid sequence is one code point of its own (in U+DC80..U+DCFF).
class Utf8Reader {
 public:
  explicit Utf8Reader(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  char32_t next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The glyph a cell shows for a code point of text. Anything that would not stand as one
// printable, single-width character on a terminal becomes '?': control characters (C0,
// DEL, C1), bytes that were not UTF-8, zero-width and direction-changing characters, and
// double-width characters.
char32_t cell_glyph(char32_t code_point);

Rect intersect(const Rect& a, const Rect& b);
// The area inside a one-cell frame.
Rect inner(const Rect& r);

enum class Line : std::uint8_t { kSingle, kDouble };

struct Colours {
  int fg = kLightGrey;
  int bg = kBlack;
  Colours reversed() const { return {bg, fg}; }
};

// Draws only inside its clip rectangle (always within the screen). Drawing changes the
// cells, not the painter, so a const painter draws.
class Painter {
 public:
  Painter(CellBuffer& cells, const Rect& clip);
  Painter clipped(const Rect& rect) const { return Painter(cells_, intersect(clip_, rect)); }
  const Rect& clip() const { return clip_; }

  void put(int x, int y, char32_t glyph, Colours colours) const;
  void put_cp437(int x, int y, std::uint8_t code, Colours colours) const {
    put(x, y, cp437_to_unicode(code), colours);
  }
  void fill(const Rect& rect, char32_t glyph, Colours colours) const;
  // Gives the cells of `rect` new colours and keeps their glyphs.
  void recolour(const Rect& rect, Colours colours) const;
  void frame(const Rect& rect, Line line, Colours colours) const;
  // Writes UTF-8 text from (x, y): at most `max_cells` cells, starting after the first
  // `skip` code points. Returns the cells it took, counted whether or not the clip hid them.
  int text(int x, int y, std::string_view utf8, Colours colours, int max_cells, int skip = 0) const;

 private:
  CellBuffer& cells_;
  Rect clip_;
};

// How many cells a text takes: one per code point.
int cell_count(std::string_view utf8);

}  // namespace ravlo::screen
