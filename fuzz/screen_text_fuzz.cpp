// Arbitrary bytes (a file name from the disk, a caption) drawn as text into the screen's
// cells: every cell must come out a printable, single-width character, so that nothing the
// program shows can act on the terminal, and the text must take the cells it says it takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/screen/cells.h"
#include "platform/screen/painter.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool printable(char32_t glyph) {
  return glyph >= 0x20 && !(glyph >= 0x7F && glyph <= 0x9F) &&
         !(glyph >= 0xD800 && glyph <= 0xDFFF) && glyph <= 0x10FFFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravlo;
  if (size < 2) return 0;
  // The first two bytes place the text and cap its width; the rest is the text.
  const int x = data[0] % screen::kColumns;
  const int max_cells = data[1] % (screen::kColumns + 1);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  screen::CellBuffer cells;
  cells.fill({U'.', screen::kLightGrey, screen::kBlack});
  const screen::Painter painter(cells, {0, 0, screen::kRows, screen::kColumns});
  const int taken = painter.text(x, 3, text, {screen::kBlack, screen::kLightGrey}, max_cells);
  const int count = screen::cell_count(text);
  check(taken == (count < max_cells ? count : max_cells));

  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      const char32_t glyph = cells.at(column, row).glyph;
      check(printable(glyph));
      check(screen::cell_glyph(glyph) == glyph);
      // Nothing outside the text's own cells changed.
      const bool inside = row == 3 && column >= x && column < x + taken;
      if (!inside) check(glyph == U'.');
    }
  }
  // What a back end sends for the row holds no control byte.
  for (const char byte : cells.row_text(3)) {
    const auto b = static_cast<unsigned char>(byte);
    check(b >= 0x20 && b != 0x7F);
  }
  return 0;
}
