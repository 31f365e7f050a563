/*
 * Turns UTF-8 text, boxes and colours into cells of the screen buffer. Text passes through
 * Utf8Reader for code points, then cell_glyph, which swaps whatever would not fill exactly one
 * cell for '?', and then put. The painter's clip area is cut to the screen once, when it is built,
 * and put, fill and recolour stay inside it, which is what lets them index the buffer without
 * further checks.
 */
#include "platform/screen/painter.h"

#include <algorithm>
#include <array>

namespace ravlo::screen {

namespace {

// Both ends belong to the range.
struct Range {
  char32_t first;
  char32_t last;
};

// Characters that take no cell of their own on a terminal (combining marks, zero-width
// and direction controls, variation selectors) or two cells (East Asian wide, emoji).
// Either would shift every later cell of the row, so they are shown as '?'. Sorted.
constexpr std::array kNotOneCell = {
    Range{0x0300, 0x036F},   Range{0x0483, 0x0489},   Range{0x0591, 0x05BD},
    Range{0x05BF, 0x05C7},   Range{0x0610, 0x061C},   Range{0x064B, 0x065F},
    Range{0x0670, 0x0670},   Range{0x06D6, 0x06ED},   Range{0x0900, 0x0903},
    Range{0x093A, 0x094F},   Range{0x0E31, 0x0E31},   Range{0x0E34, 0x0E3A},
    Range{0x0E47, 0x0E4E},   Range{0x1100, 0x115F},   Range{0x1160, 0x11FF},
    Range{0x1AB0, 0x1AFF},   Range{0x1DC0, 0x1DFF},   Range{0x200B, 0x200F},
    Range{0x2028, 0x202E},   Range{0x2060, 0x206F},   Range{0x20D0, 0x20FF},
    Range{0x231A, 0x231B},   Range{0x2329, 0x232A},   Range{0x23E9, 0x23EC},
    Range{0x23F0, 0x23F0},   Range{0x23F3, 0x23F3},   Range{0x25FD, 0x25FE},
    Range{0x2614, 0x2615},   Range{0x2648, 0x2653},   Range{0x267F, 0x267F},
    Range{0x2693, 0x2693},   Range{0x26A1, 0x26A1},   Range{0x26AA, 0x26AB},
    Range{0x26BD, 0x26BE},   Range{0x26C4, 0x26C5},   Range{0x26CE, 0x26CE},
    Range{0x26D4, 0x26D4},   Range{0x26EA, 0x26EA},   Range{0x26F2, 0x26F5},
    Range{0x26FA, 0x26FD},   Range{0x2705, 0x2705},   Range{0x270A, 0x270B},
    Range{0x2728, 0x2728},   Range{0x274C, 0x274C},   Range{0x2753, 0x2755},
    Range{0x2757, 0x2757},   Range{0x2795, 0x2797},   Range{0x27B0, 0x27B0},
    Range{0x27BF, 0x27BF},   Range{0x2B1B, 0x2B1C},   Range{0x2B50, 0x2B50},
    Range{0x2B55, 0x2B55},   Range{0x2E80, 0x303E},   Range{0x3041, 0x33FF},
    Range{0x3400, 0x4DBF},   Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},
    Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},   Range{0xD7B0, 0xD7FF},
    Range{0xF900, 0xFAFF},   Range{0xFE00, 0xFE0F},   Range{0xFE10, 0xFE19},
    Range{0xFE20, 0xFE2F},   Range{0xFE30, 0xFE6F},   Range{0xFEFF, 0xFEFF},
    Range{0xFF00, 0xFF60},   Range{0xFFE0, 0xFFE6},   Range{0xFFF9, 0xFFFB},
    Range{0x16FE0, 0x16FE4}, Range{0x17000, 0x18CFF}, Range{0x1B000, 0x1B2FF},
    Range{0x1F004, 0x1F004}, Range{0x1F0CF, 0x1F0CF}, Range{0x1F18E, 0x1F18E},
    Range{0x1F191, 0x1F19A}, Range{0x1F200, 0x1F2FF}, Range{0x1F300, 0x1F64F},
    Range{0x1F680, 0x1F6FF}, Range{0x1F7E0, 0x1F7EB}, Range{0x1F900, 0x1F9FF},
    Range{0x1FA70, 0x1FAFF}, Range{0x20000, 0x2FFFD}, Range{0x30000, 0x3FFFD},
    Range{0xE0000, 0xE0FFF},
};

// Finds the first range that starts after c, so only the one before it can hold c; this relies on
// the table being sorted and free of overlaps. For 0x0301 that is 0x0300..0x036F, a hit; for
// 0x0400 it is the same range, which ends too early, so the character takes one cell.
bool takes_one_cell(char32_t c) {
  const auto it = std::upper_bound(kNotOneCell.begin(), kNotOneCell.end(), c,
                                   [](char32_t value, const Range& r) { return value < r.first; });
  return it == kNotOneCell.begin() || c > std::prev(it)->last;
}

}  // namespace

// Call only while done() is false, as the first byte is read unchecked. Each call moves on by at
// least one byte, so a loop over any text ends.
char32_t Utf8Reader::next() {
  const auto byte = static_cast<unsigned char>(text_[pos_]);
  // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start one, such
  // as a stray continuation byte.
  const int length = byte < 0x80           ? 1
                     : (byte >> 5) == 0x6  ? 2
                     : (byte >> 4) == 0xE  ? 3
                     : (byte >> 3) == 0x1E ? 4
                                           : 0;
  if (length == 1) {
    ++pos_;
    return byte;
  }
  // A sequence cut off by the end of the text is refused here, before the loop would read past it.
  bool valid = length > 0 && pos_ + static_cast<std::size_t>(length) <= text_.size();
  char32_t code = length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
  for (int k = 1; valid && k < length; ++k) {
    const auto follow = static_cast<unsigned char>(text_[pos_ + static_cast<std::size_t>(k)]);
    valid = (follow & 0xC0) == 0x80;
    // Each following byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (follow & 0x3F);
  }
  if (valid) {
    // Indexed by length, the least code that needs that many bytes. It refuses overlong forms: C0
    // 80 decodes to 0, below 0x80. Surrogates are refused too, so that they stay free to stand for
    // invalid bytes.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  }
  if (!valid) {
    // Only the one byte is consumed, so the bytes after it are tried afresh. It is 0x80 or above
    // here, which gives 0xDC80 to 0xDCFF.
    ++pos_;
    return 0xDC00 + byte;
  }
  pos_ += static_cast<std::size_t>(length);
  return code;
}

char32_t cell_glyph(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return U'?';
  // The table of ranges starts at 0x300, so nothing below it needs the search.
  if (c < 0x300) return c;  // the common case: ASCII and Latin-1
  // Takes in the codes that Utf8Reader returns for invalid bytes.
  if (c >= 0xD800 && c <= 0xDFFF) return U'?';
  if (c > 0x10FFFF) return U'?';
  return takes_one_cell(c) ? c : U'?';
}

// Counts code points, which equals cells because text() gives each one exactly one cell, '?'
// included.
int cell_count(std::string_view utf8) {
  int cells = 0;
  for (Utf8Reader reader(utf8); !reader.done(); reader.next()) ++cells;
  return cells;
}

// Right and bottom are one past the last cell. Rectangles that do not meet give a size of 0, never
// a negative one. A box at left 70, 20 wide, cut to 80 columns keeps 80 - 70 = 10.
Rect intersect(const Rect& a, const Rect& b) {
  const int left = std::max(a.left, b.left);
  const int top = std::max(a.top, b.top);
  const int right = std::min(a.left + a.width, b.left + b.width);
  const int bottom = std::min(a.top + a.height, b.top + b.height);
  return {top, left, std::max(0, bottom - top), std::max(0, right - left)};
}

// A side of two cells or less leaves 0 inside, so callers must check the size before drawing
// there.
Rect inner(const Rect& r) {
  return {r.top + 1, r.left + 1, std::max(0, r.height - 2), std::max(0, r.width - 2)};
}

Painter::Painter(CellBuffer& cells, const Rect& clip)
    : cells_(cells), clip_(intersect(clip, kScreen)) {}

// A cell outside the clip is skipped silently; the masks keep colours within the sixteen.
void Painter::put(int x, int y, char32_t glyph, Colours colours) const {
  if (!clip_.contains(x, y)) return;
  Cell& cell = cells_.at(x, y);
  cell.glyph = glyph;
  cell.fg = static_cast<std::uint8_t>(colours.fg & 0x0F);
  cell.bg = static_cast<std::uint8_t>(colours.bg & 0x0F);
}

void Painter::fill(const Rect& rect, char32_t glyph, Colours colours) const {
  const Rect area = intersect(clip_, rect);
  const Cell cell{glyph, static_cast<std::uint8_t>(colours.fg & 0x0F),
                  static_cast<std::uint8_t>(colours.bg & 0x0F)};
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) cells_.at(x, y) = cell;
  }
}

// Leaves the glyphs alone, so it can mark text that is already drawn.
void Painter::recolour(const Rect& rect, Colours colours) const {
  const Rect area = intersect(clip_, rect);
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) {
      Cell& cell = cells_.at(x, y);
      cell.fg = static_cast<std::uint8_t>(colours.fg & 0x0F);
      cell.bg = static_cast<std::uint8_t>(colours.bg & 0x0F);
    }
  }
}

void Painter::frame(const Rect& r, Line line, Colours colours) const {
  if (r.width <= 0 || r.height <= 0) return;
  // Code page 437: corners top-left, top-right, bottom-left, bottom-right; then the
  // horizontal and the vertical line.
  constexpr std::uint8_t kSingle[] = {218, 191, 192, 217, 196, 179};
  constexpr std::uint8_t kDouble[] = {201, 187, 200, 188, 205, 186};
  const std::uint8_t* g = line == Line::kDouble ? kDouble : kSingle;
  const int right = r.left + r.width - 1;
  const int bottom = r.top + r.height - 1;
  // The edges run the full length of each side, so the corners must be put afterwards to replace
  // their end cells.
  fill({r.top, r.left, 1, r.width}, cp437_to_unicode(g[4]), colours);
  fill({bottom, r.left, 1, r.width}, cp437_to_unicode(g[4]), colours);
  fill({r.top, r.left, r.height, 1}, cp437_to_unicode(g[5]), colours);
  fill({r.top, right, r.height, 1}, cp437_to_unicode(g[5]), colours);
  // A box one cell wide or high has no four separate corners.
  if (r.width < 2 || r.height < 2) return;
  put_cp437(r.left, r.top, g[0], colours);
  put_cp437(right, r.top, g[1], colours);
  put_cp437(r.left, bottom, g[2], colours);
  put_cp437(right, bottom, g[3], colours);
}

// Both skip and max_cells count code points: "abcdef" with skip 2 and max_cells 3 writes "cde" and
// returns 3. Clipped cells still count and still advance x, so text that starts left of the clip
// shows its later part in the right place.
int Painter::text(int x, int y, std::string_view utf8, Colours colours, int max_cells,
                  int skip) const {
  Utf8Reader reader(utf8);
  for (int skipped = 0; skipped < skip && !reader.done(); ++skipped) reader.next();
  int cells = 0;
  for (; cells < max_cells && !reader.done(); ++cells) {
    put(x + cells, y, cell_glyph(reader.next()), colours);
  }
  return cells;
}

}  // namespace ravlo::screen
