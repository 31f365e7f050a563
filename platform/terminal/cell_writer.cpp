#include "platform/terminal/cell_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/locale.h"
#include "platform/terminal/terminfo.h"

namespace ravlo::terminal {

namespace {

constexpr std::size_t kNone = std::string::npos;

// The room kept for a frame written whole, so that its bytes are not copied again and again
// as they grow: the screens drawn take about three bytes a cell, colour changes included.
constexpr std::size_t kWholeFrameBytes = screen::kColumns * screen::kRows * 4;

// A cell of `shown_` whose contents on the terminal are not known: no frame's cell is equal
// to it (a frame's glyphs are printable), so it is always written.
constexpr screen::Cell kUnknownCell{0, 0, 0};

// The one colour a cell shows from edge to edge, or -1: a blank shows its background, a full
// block its foreground.
int solid_colour(const screen::Cell& cell) {
  if (cell.glyph == U' ' || cell.glyph == U'\u00A0') return cell.bg;
  if (cell.glyph == U'\u2588') return cell.fg;
  return -1;
}

// The parameters of a sequence that is exactly one SGR ("ESC [ 30;47 m").
bool sgr_parameters(std::string_view sequence, std::string_view& parameters) {
  if (sequence.size() < 3 || sequence[0] != '\x1b' || sequence[1] != '[' ||
      sequence.back() != 'm') {
    return false;
  }
  parameters = sequence.substr(2, sequence.size() - 3);
  for (const char c : parameters) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return true;
}

// Appends control strings, joining neighbouring SGRs into one: "ESC[30m" then "ESC[47m"
// go out as "ESC[30;47m".
class SgrJoiner {
 public:
  explicit SgrJoiner(std::string& out) : out_(out) {}
  void add(std::string_view sequence) {
    if (sequence.empty()) return;
    std::string_view parameters;
    const bool one_sgr = sgr_parameters(sequence, parameters);
    if (open_ != kNone && one_sgr) {
      out_.pop_back();                            // the open SGR's final 'm'
      if (out_.size() == open_ + 2) out_ += '0';  // "ESC[m" is "ESC[0m"
      out_ += ';';
      out_ += parameters.empty() ? "0" : parameters;
      out_ += 'm';
      return;
    }
    out_ += sequence;
    if (one_sgr) {
      open_ = out_.size() - sequence.size();
      return;
    }
    const std::size_t last = sequence.rfind("\x1b[");
    open_ = last != kNone && sgr_parameters(sequence.substr(last), parameters)
                ? out_.size() - (sequence.size() - last)
                : kNone;
  }

 private:
  std::string& out_;
  std::size_t open_ = kNone;  // where an SGR that ends the output starts
};

}  // namespace

Capabilities Capabilities::from_description(const TerminalDescription& description) {
  Capabilities c;
  c.move_to = description.string("cup");
  c.to_column = description.string("hpa");
  c.to_row = description.string("vpa");
  c.right = description.string("cuf1");
  c.right_by = description.string("cuf");
  c.left = description.string("cub1");
  c.foreground = description.string("setaf");
  c.background = description.string("setab");
  if (c.foreground.empty() || c.background.empty()) {
    c.foreground = description.string("setf");
    c.background = description.string("setb");
    c.bgr_colours = true;
  }
  if (!c.foreground.empty() && !c.background.empty()) c.colours = description.number("colors");
  c.default_colours = description.string("op");
  c.normal = description.string("sgr0");
  c.bold = description.string("bold");
  c.reverse = description.string("rev");
  c.drawing_on = description.string("smacs");
  c.drawing_off = description.string("rmacs");
  c.drawing_map = description.string("acsc");
  c.clear = description.string("clear");
  c.clear_to_end = description.string("el");
  c.carriage_return = description.string("cr");
  c.scroll_forward = description.string("ind");
  c.scroll_reverse = description.string("ri");
  c.show_cursor = description.string("cnorm");
  c.hide_cursor = description.string("civis");
  c.wrap_off = description.string("rmam");
  c.wrap_on = description.string("smam");
  c.auto_wrap = description.flag("am");
  c.wrap_glitch = description.flag("xenl");
  c.move_in_standout = description.flag("msgr");
  c.erase_in_colour = description.flag("bce");
  c.direct_colour = description.flag("RGB") || description.flag("Tc");
  return c;
}

CellWriter::CellWriter(Capabilities capabilities, bool utf8)
    : caps_(std::move(capabilities)),
      utf8_(utf8),
      move_to_(caps_.move_to, 2),
      to_column_(caps_.to_column, 1),
      to_row_(caps_.to_row, 1),
      right_by_(caps_.right_by, 1) {
  normal_ends_drawing_ =
      !caps_.drawing_off.empty() && caps_.normal.find(caps_.drawing_off) != std::string::npos;
  if (!caps_.drawing_on.empty() && !caps_.drawing_off.empty()) {
    const std::string& map = caps_.drawing_map;
    for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
      const auto letter = static_cast<unsigned char>(map[i]);
      if (letter < drawing_map_.size()) drawing_map_[letter] = map[i + 1];
    }
  }
  // Each ground has at most the sixteen DOS colours' values.
  for (std::vector<ColourText>& texts : colour_texts_) texts.reserve(16);
  block_of_.fill(kNoBlock);
  std::size_t blocks = 0;
  for (std::size_t code = 0; code < shapes_.size(); ++code) {
    const char32_t glyph = screen::cp437_to_unicode(static_cast<std::uint8_t>(code));
    if (glyph >= block_of_.size() * 256) continue;
    std::uint8_t& block = block_of_[glyph >> 8];
    if (block == kNoBlock) {
      if (blocks == code_in_block_.size()) continue;  // worked out each time instead
      block = static_cast<std::uint8_t>(blocks++);
    }
    code_in_block_[block][glyph & 0xFF] = static_cast<std::uint8_t>(code);
  }
  make_pens();
}

void CellWriter::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  left_ = std::max(0, (columns - screen::kColumns) / 2);
  // A shorter terminal keeps its view where it was, as far as the picture reaches.
  first_row_ = std::clamp(first_row_, 0, screen::kRows - rows_on_view());
  top_ = rows >= screen::kRows ? (rows - screen::kRows) / 2 : -first_row_;
  picture_known_ = false;
  words_known_ = false;
  screen_blank_ = false;
  cursor_known_ = false;
}

CellWriter::Shape CellWriter::shape_of(char32_t glyph, bool narrow) const {
  Shape shape;
  shape.glyph = glyph;
  if (utf8_) {
    const char32_t shown = narrow || glyph_columns(glyph) == 1 ? glyph : U'?';
    std::string bytes;
    screen::append_utf8(bytes, shown);
    shape.length = static_cast<std::uint8_t>(std::min(bytes.size(), shape.bytes.size()));
    std::copy_n(bytes.begin(), shape.length, shape.bytes.begin());
    return shape;
  }
  const StandIn substitute = stand_in(glyph);
  shape.doubled = substitute.doubled;
  shape.bytes[0] = substitute.ascii;
  shape.length = 1;
  const auto letter = static_cast<unsigned char>(substitute.line_drawing);
  if (letter != 0 && letter < drawing_map_.size() && drawing_map_[letter] != 0) {
    shape.bytes[0] = drawing_map_[letter];
    shape.drawing = true;
  }
  return shape;
}

CellWriter::Shape CellWriter::shape_for(char32_t glyph) const {
  if (glyph < block_of_.size() * 256 && block_of_[glyph >> 8] != kNoBlock) {
    const std::uint8_t code = code_in_block_[block_of_[glyph >> 8]][glyph & 0xFF];
    Shape& known = shapes_[code];
    if (known.length != 0 && known.glyph == glyph) return known;
    if (known.length == 0 && screen::cp437_to_unicode(code) == glyph) {
      known = shape_of(glyph, true);  // every glyph of the code page is one column wide
      return known;
    }
  }
  return shape_of(glyph, false);
}

void CellWriter::make_pens() {
  for (std::vector<ColourText>& texts : colour_texts_) texts.clear();
  for (std::size_t pair = 0; pair < pens_.size(); ++pair) {
    const TerminalStyle style = style_for(static_cast<std::uint8_t>(pair >> 4),
                                          static_cast<std::uint8_t>(pair & 15), caps_.colours);
    Pen& pen = pens_[pair];
    pen = Pen{};
    if (style.coloured) {
      pen.fg = style.fg;
      pen.bg = style.bg;
    }
    pen.bold = style.bold;
    pen.reverse = style.reverse;
  }
}

CellWriter::Glyph CellWriter::glyph_for(const screen::Cell& cell) const {
  const Shape shape = shape_for(cell.glyph);
  // A terminal's colours depend on the DOS colours' four bits alone.
  const auto pen_of = [this](std::uint8_t fg, std::uint8_t bg) {
    return pens_[static_cast<std::size_t>((fg & 15) << 4 | (bg & 15))];
  };
  // A double line drawn as a single one has its colours reversed (without colour: reverse
  // video toggled), so that it still differs from a single line.
  Glyph glyph;
  glyph.pen = shape.doubled ? pen_of(cell.bg, cell.fg) : pen_of(cell.fg, cell.bg);
  const bool coloured = glyph.pen.fg >= 0;
  if (shape.doubled && !coloured) {
    glyph.pen = pen_of(cell.fg, cell.bg);
    glyph.pen.reverse = !glyph.pen.reverse;
  }
  if (!coloured && cell.glyph == U'\u2588') {
    // Without colour a full block shows only as dark; it stands for its colour, so it is a
    // blank in reverse video where that colour is light: a focused scroll bar's bright
    // thumb then differs from an unfocused one's black thumb.
    glyph.pen.bold = false;
    glyph.pen.reverse = light_without_colour(cell.fg);
    glyph.bytes[0] = ' ';
    glyph.length = 1;
    return glyph;
  }
  glyph.pen.drawing = shape.drawing;
  glyph.bytes = shape.bytes;
  glyph.length = shape.length;
  return glyph;
}

std::string CellWriter::colour(bool background, int value) const {
  const char* const introducer = background ? "\x1b[48;" : "\x1b[38;";
  if (caps_.colours >= kDirectColour) {
    return introducer +
           ("2;" + std::to_string(value >> 16 & 0xFF) + ';' + std::to_string(value >> 8 & 0xFF) +
            ';' + std::to_string(value & 0xFF)) +
           'm';
  }
  if (caps_.colours >= 256) return introducer + ("5;" + std::to_string(value)) + 'm';
  const std::string& format = background ? caps_.background : caps_.foreground;
  if (format.empty()) {  // a depth the user chose for a terminal terminfo gives no colours
    return "\x1b[" + std::to_string((value < 8 ? 30 : 82) + (background ? 10 : 0) + value) + 'm';
  }
  // setf and setb count blue as 1 and red as 4, as DOS does.
  return fill_capability(format, caps_.bgr_colours ? (value & 8) | ((value & 1) << 2) |
                                                         (value & 2) | ((value & 4) >> 2)
                                                   : value);
}

const std::string& CellWriter::colour_text(bool background, int value) {
  std::vector<ColourText>& texts = colour_texts_[background ? 1 : 0];
  for (const ColourText& known : texts) {
    if (known.value == value) return known.text;
  }
  texts.push_back(ColourText{value, colour(background, value)});
  return texts.back().text;
}

void CellWriter::set_pen(const Pen& target) {
  if (pen_known_ && pen_ == target) return;
  enum { kOff, kOn, kUnknown } drawing = !pen_known_ ? kUnknown : pen_.drawing ? kOn : kOff;
  Pen now = pen_known_ ? pen_ : Pen{};
  const bool to_default_colours = target.fg < 0 && (!pen_known_ || now.fg >= 0 || now.bg >= 0);
  // Bold and reverse, and colours once set, go off only with all attributes at once.
  const bool reset = !pen_known_ || (now.bold && !target.bold) ||
                     (now.reverse && !target.reverse) || to_default_colours;
  SgrJoiner out(out_);
  if (drawing != kOff && !target.drawing && !(reset && normal_ends_drawing_)) {
    out.add(caps_.drawing_off);
    drawing = kOff;
  }
  if (reset) {
    if (to_default_colours) out.add(caps_.default_colours);
    out.add(caps_.normal);
    if (normal_ends_drawing_) drawing = kOff;
    now = Pen{};
  }
  if (target.bold && !now.bold) out.add(caps_.bold);
  if (target.reverse && !now.reverse) out.add(caps_.reverse);
  if (target.fg >= 0 && target.fg != now.fg) out.add(colour_text(false, target.fg));
  if (target.bg >= 0 && target.bg != now.bg) out.add(colour_text(true, target.bg));
  if (target.drawing && drawing != kOn) out.add(caps_.drawing_on);
  pen_ = target;
  pen_known_ = true;
}

std::string CellWriter::resend_up_to(int x) const {
  std::string cells;
  const int y = cursor_y_ - top_;
  if (y < first_row_ || y >= first_row_ + rows_on_view() || cursor_x_ < left_ ||
      x - left_ > screen::kColumns) {
    return {};
  }
  for (int column = cursor_x_; column < x; ++column) {
    const Glyph glyph = glyph_for(shown_.at(column - left_, y));
    if (!pen_known_ || !(glyph.pen == pen_)) return {};
    cells.append(glyph.bytes.data(), static_cast<std::size_t>(glyph.length));
  }
  return cells;
}

void CellWriter::move(int x, int y) {
  if (cursor_known_ && cursor_x_ == x && cursor_y_ == y) return;
  if (!caps_.move_in_standout && pen_known_ && (pen_.bold || pen_.reverse)) {
    Pen plain = pen_;
    plain.bold = plain.reverse = false;
    set_pen(plain);
  }
  std::string best = move_to_.fill(y, x);
  const auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursor_known_ && y == cursor_y_) {
    consider(to_column_.fill(x));
    if (x == cursor_x_ + 1) consider(caps_.right);
    if (x == cursor_x_ - 1) consider(caps_.left);
    if (x > cursor_x_) {
      consider(right_by_.fill(x - cursor_x_));
      if (picture_known_ && x - cursor_x_ <= 8) consider(resend_up_to(x));
    }
  } else if (cursor_known_ && x == cursor_x_) {
    consider(to_row_.fill(y));
  }
  out_ += best;
  cursor_x_ = x;
  cursor_y_ = y;
  cursor_known_ = true;
}

void CellWriter::advance(int count) {
  cursor_x_ += count;
  // On the last column a terminal either wraps or waits to: where it is next is unsure.
  if (cursor_x_ >= columns_) cursor_known_ = false;
}

void CellWriter::put(int x, int y, const Glyph& glyph) {
  // A terminal that wraps at once scrolls when its last cell is written, unless wrapping
  // can be switched off for it; without that the cell stays blank.
  const bool would_scroll =
      x == columns_ - 1 && y == rows_ - 1 && caps_.auto_wrap && !caps_.wrap_glitch;
  if (would_scroll && (caps_.wrap_off.empty() || caps_.wrap_on.empty())) return;
  // Most cells follow the last one in its pen: checked here, without the calls.
  if (!cursor_known_ || cursor_x_ != x || cursor_y_ != y) move(x, y);
  if (!pen_known_ || !(pen_ == glyph.pen)) set_pen(glyph.pen);
  if (would_scroll) out_ += caps_.wrap_off;
  out_.append(glyph.bytes.data(), static_cast<std::size_t>(glyph.length));
  if (would_scroll) out_ += caps_.wrap_on;
  advance(1);
}

void CellWriter::clear_for_picture() {
  const bool margin = columns_ > screen::kColumns || rows_ > screen::kRows;
  const Glyph black = glyph_for(screen::Cell{U' ', screen::kLightGrey, screen::kBlack});
  if (!margin || black.pen.fg < 0) {  // no margin, or no colour to paint it in
    if (!screen_blank_) clear();
    return;
  }
  if (caps_.erase_in_colour && !caps_.clear.empty()) {
    set_pen(black.pen);
    out_ += caps_.clear;
    cursor_x_ = cursor_y_ = 0;
    cursor_known_ = true;
    return;
  }
  if (!screen_blank_) clear();
  for (int y = 0; y < rows_; ++y) {
    const bool picture_row = y >= top_ && y < top_ + screen::kRows;
    for (int x = 0; x < columns_; ++x) {
      if (picture_row && x == left_) x += screen::kColumns;
      if (x < columns_) put(x, y, black);
    }
  }
}

int CellWriter::view_for(const screen::Frame& frame) const {
  const int rows = rows_on_view();
  int first = first_row_;
  if (frame.keep_bottom < frame.keep_top) return first;
  if (frame.keep_bottom >= first + rows) first = frame.keep_bottom - rows + 1;
  if (frame.keep_top < first) first = frame.keep_top;
  return std::clamp(first, 0, screen::kRows - rows);
}

void CellWriter::move_view(int first) {
  const int shift = first - first_row_;  // rows the picture moves up on the terminal
  if (shift == 0) return;
  first_row_ = first;
  top_ = -first;
  if (!picture_known_) return;
  const int rows = rows_on_view();
  // One row's scroll moves the picture with its margin; the row that comes into view is
  // then written. In colour the margin's new cells take the pen's background, so that is
  // black first where a terminal erases in it; else every cell that moved is written.
  const std::string& scroll = shift > 0 ? caps_.scroll_forward : caps_.scroll_reverse;
  const Glyph black = glyph_for(screen::Cell{U' ', screen::kLightGrey, screen::kBlack});
  const bool margin_stays =
      columns_ == screen::kColumns || black.pen.fg < 0 || caps_.erase_in_colour;
  if ((shift == 1 || shift == -1) && !scroll.empty() && rows == rows_ && margin_stays) {
    if (columns_ != screen::kColumns && black.pen.fg >= 0) set_pen(black.pen);
    // From the first column: a scroll that is a line feed may also return the carriage.
    move(0, shift > 0 ? rows_ - 1 : 0);
    out_ += scroll;
    const int row = shift > 0 ? first + rows - 1 : first;
    for (int x = 0; x < screen::kColumns; ++x) shown_.at(x, row) = kUnknownCell;
    return;
  }
  // The terminal's rows still show what they showed: as picture rows they are `shift` off.
  const screen::CellBuffer before = shown_;
  for (int y = first; y < first + rows; ++y) {
    const int was = y - shift;
    for (int x = 0; x < screen::kColumns; ++x) {
      shown_.at(x, y) = was >= 0 && was < screen::kRows ? before.at(x, was) : kUnknownCell;
    }
  }
}

bool CellWriter::erase_to(const screen::Frame& frame) {
  const int colour = solid_colour(frame.cells.at(0, 0));
  if (colour < 0 || caps_.clear.empty()) return false;
  for (int y = 0; y < screen::kRows; ++y) {
    for (int x = 0; x < screen::kColumns; ++x) {
      if (solid_colour(frame.cells.at(x, y)) != colour) return false;
    }
  }
  const Glyph blank =
      glyph_for(screen::Cell{U' ', screen::kLightGrey, static_cast<std::uint8_t>(colour)});
  const bool margin = columns_ > screen::kColumns || rows_ > screen::kRows;
  if (blank.pen.fg < 0) {
    // Without colour an erase shows plain blanks: the very cells, where they are not reversed.
    if (blank.pen.reverse) return false;
    set_pen(Pen{});
  } else {
    if (!caps_.erase_in_colour || (margin && colour != screen::kBlack)) return false;
    set_pen(blank.pen);
  }
  out_ += caps_.clear;
  cursor_x_ = cursor_y_ = 0;
  cursor_known_ = true;
  return true;
}

void CellWriter::draw(const screen::Frame& frame) {
  move_view(view_for(frame));
  const int rows = rows_on_view();
  const int columns = std::min(screen::kColumns, columns_);
  const bool all = !picture_known_ || rewrite_all_;
  // A screen of one colour (the black desktop before a game) is cheaper erased than written,
  // unless nearly all of it shows already.
  int changed = 0;
  for (int y = first_row_; y < first_row_ + rows && !all && changed <= 4; ++y) {
    for (int x = 0; x < columns; ++x) changed += !(frame.cells.at(x, y) == shown_.at(x, y));
  }
  const bool erased = (all || changed > 4) && erase_to(frame);
  if (all && !erased) out_.reserve(out_.size() + kWholeFrameBytes);
  if (all && !erased && !rewrite_all_) clear_for_picture();
  // Neighbouring cells are mostly alike (blanks, lines, the desktop's shade): a cell like
  // the one before it takes that one's glyph. Most cells also follow the last one in its
  // pen: such a run is gathered here and appended whole, the cursor moved past it then.
  screen::Cell last;
  bool have_last = false;
  Glyph glyph;
  std::array<char, screen::kColumns * sizeof glyph.bytes> run;  // a run ends with its row
  std::size_t run_length = 0;
  int run_cells = 0;
  const auto end_run = [&] {
    out_.append(run.data(), run_length);
    if (run_cells > 0) advance(run_cells);
    run_length = 0;
    run_cells = 0;
  };
  // The terminal's last cell goes through `put`, which keeps it from scrolling.
  const int last_column = columns_ - 1;
  const int last_row = rows_ - 1;
  for (int y = first_row_; y < first_row_ + rows; ++y) {
    bool follows = false;  // the cursor is on this cell (past the run), in the glyph's pen
    for (int x = 0; x < columns; ++x) {
      const screen::Cell& cell = frame.cells.at(x, y);
      if (erased || (!all && cell == shown_.at(x, y))) {
        shown_.at(x, y) = cell;
        follows = false;
        continue;
      }
      if (!have_last || !(cell == last)) {
        glyph = glyph_for(cell);
        last = cell;
        have_last = true;
        follows = follows && pen_ == glyph.pen;
      }
      const int column = left_ + x;
      const int row = top_ + y;
      if (follows && !(column == last_column && row == last_row)) {
        std::memcpy(run.data() + run_length, glyph.bytes.data(), glyph.bytes.size());
        run_length += static_cast<std::size_t>(glyph.length);
        ++run_cells;
      } else {
        end_run();
        put(column, row, glyph);
        follows = cursor_known_ && cursor_x_ == column + 1 && cursor_y_ == row && pen_known_ &&
                  pen_ == glyph.pen;
      }
      shown_.at(x, y) = cell;
    }
    end_run();
  }
  picture_known_ = true;
  rewrite_all_ = false;
  screen_blank_ = false;
  // The cursor goes to the focused control, hidden unless it is a text box's caret; a move
  // costs nothing when it is there already.
  const bool placed = frame.cursor_placed && frame.caret_x >= 0 && frame.caret_x < columns &&
                      frame.caret_y >= first_row_ && frame.caret_y < first_row_ + rows;
  if (placed) move(left_ + frame.caret_x, top_ + frame.caret_y);
  cursor_visible(placed && frame.caret_visible);
}

namespace {

// A text's rows at `width` cells: broken at the last blank that fits (the blank itself is
// not shown), a word longer than a row cut. `caret` (a character of the text) comes back as
// the column and row where it shows.
std::vector<std::u32string> wrap_words(std::u32string_view text, int width, int& caret_x,
                                       int& caret_y) {
  std::vector<std::u32string> rows;
  const int caret = caret_x;
  caret_x = caret_y = 0;
  std::size_t start = 0;
  width = std::max(width, 1);
  const auto width_left = static_cast<std::size_t>(width);
  while (start < text.size()) {
    std::size_t end = std::min(text.size(), start + width_left);
    std::size_t next = end;
    if (end < text.size()) {
      const std::size_t blank = text.rfind(U' ', end);
      if (blank != std::u32string_view::npos && blank > start) {
        end = blank;
        next = blank + 1;
      }
    }
    const auto row = static_cast<int>(rows.size());
    if (caret >= static_cast<int>(start) && caret < static_cast<int>(next)) {
      caret_y = row;
      caret_x = std::min(caret - static_cast<int>(start), static_cast<int>(end - start));
    }
    rows.emplace_back(text.substr(start, end - start));
    start = next;
  }
  if (caret >= static_cast<int>(text.size()) && !rows.empty()) {
    caret_y = static_cast<int>(rows.size()) - 1;
    caret_x = std::min(static_cast<int>(rows.back().size()), width - 1);
  }
  return rows;
}

}  // namespace

void CellWriter::draw_words(const screen::Words& words) {
  if (!words_known_) {
    if (!screen_blank_) clear();  // a screen cleared just now (CLS) is not cleared again
    words_shown_.clear();
  }
  int caret_x = words.caret;
  int caret_y = 0;
  std::vector<std::u32string> rows = wrap_words(words.text, columns_, caret_x, caret_y);
  if (static_cast<int>(rows.size()) > rows_) rows.resize(static_cast<std::size_t>(rows_));
  // The terminal's last cell is never written: a terminal that wraps at once would scroll.
  if (static_cast<int>(rows.size()) == rows_ && static_cast<int>(rows.back().size()) >= columns_) {
    rows.back().resize(static_cast<std::size_t>(columns_ - 1));
  }
  const std::size_t count = std::max(rows.size(), words_shown_.size());
  for (std::size_t y = 0; y < count; ++y) {
    const std::u32string none;
    const std::u32string& row = y < rows.size() ? rows[y] : none;
    const std::u32string& was = y < words_shown_.size() ? words_shown_[y] : none;
    if (row == was) continue;
    move(0, static_cast<int>(y));
    set_pen(Pen{});
    for (const char32_t glyph : row) {
      if (utf8_) {
        screen::append_utf8(out_, glyph);
      } else {
        out_ += glyph < 0x80 ? static_cast<char>(glyph) : '?';
      }
    }
    advance(static_cast<int>(row.size()));
    if (row.size() < was.size()) {
      if (!caps_.clear_to_end.empty() && cursor_known_) {
        out_ += caps_.clear_to_end;
      } else {
        const std::size_t blanks = was.size() - row.size();
        move(static_cast<int>(row.size()), static_cast<int>(y));
        out_.append(blanks, ' ');
        advance(static_cast<int>(blanks));
      }
    }
  }
  words_shown_ = std::move(rows);
  words_known_ = true;
  screen_blank_ = false;
  caret_x = std::min(caret_x, columns_ - 1);
  caret_y = std::min(caret_y, rows_ - 1);
  // Back to the start of the row just written, the words' start as a rule, in one byte.
  if (caret_x == 0 && cursor_known_ && cursor_y_ == caret_y && cursor_x_ != 0 &&
      !caps_.carriage_return.empty()) {
    out_ += caps_.carriage_return;
    cursor_x_ = 0;
  }
  move(caret_x, caret_y);
  cursor_visible(words.caret_visible);
}

void CellWriter::set_colour_depth(int colours) {
  if (colours == caps_.colours) return;
  caps_.colours = colours;
  make_pens();
  pen_known_ = false;  // the pen's numbers were the old depth's
  rewrite_all_ = picture_known_;
}

void CellWriter::clear() {
  set_pen(Pen{});
  out_ += caps_.clear;
  cursor_x_ = cursor_y_ = 0;  // clearing homes the cursor
  cursor_known_ = !caps_.clear.empty();
  picture_known_ = false;
  words_known_ = false;
  screen_blank_ = !caps_.clear.empty();
}

void CellWriter::text(int x, int y, std::string_view ascii) {
  move(x, y);
  set_pen(Pen{});
  out_ += ascii;
  advance(static_cast<int>(ascii.size()));
  picture_known_ = false;
  screen_blank_ = false;
}

void CellWriter::cursor_visible(bool visible) {
  if (cursor_shown_ == (visible ? 1 : 0)) return;
  out_ += visible ? caps_.show_cursor : caps_.hide_cursor;
  cursor_shown_ = visible ? 1 : 0;
}

void CellWriter::release() {
  set_pen(Pen{});
  cursor_visible(true);
  cursor_known_ = false;  // whoever has the terminal now moves it
}

void CellWriter::reclaim() {
  pen_known_ = false;
  cursor_known_ = false;
  cursor_shown_ = -1;
  picture_known_ = false;
  words_known_ = false;
  screen_blank_ = false;
}

std::string CellWriter::take_output() {
  std::string output;
  output.swap(out_);
  return output;
}

}  // namespace ravlo::terminal
