#include "platform/terminal/cell_writer.h"

// Functions, not macros: ncurses' macro forms would rewrite our own member names.
#define NCURSES_NOMACROS 1
#include <curses.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/terminal/cell_style.h"

namespace ravlo::terminal {

std::string terminal_capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {  // padding, which a terminal emulator never needs
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

namespace {

constexpr std::size_t kNone = std::string::npos;

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// A parameterised capability filled in; empty when the terminal lacks it.
std::string fill(const std::string& format, int first, int second = 0) {
  if (format.empty()) return {};
  const char* text = tiparm(format.c_str(), first, second);
  return text != nullptr ? text : std::string();
}

// The parameters of a sequence that is exactly one SGR ("ESC [ 30;47 m").
bool sgr_parameters(std::string_view sequence, std::string_view& parameters) {
  if (sequence.size() < 3 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'm') {
    return false;
  }
  parameters = sequence.substr(2, sequence.size() - 3);
  return parameters.find_first_not_of("0123456789;") == std::string_view::npos;
}

// Appends control strings, joining neighbouring SGRs into one: "ESC[30m" then "ESC[47m"
// go out as "ESC[30;47m".
class SgrJoiner {
 public:
  explicit SgrJoiner(std::string& out) : out_(out) {}
  void add(std::string_view sequence) {
    if (sequence.empty()) return;
    std::string_view parameters;
    if (open_ != kNone && sgr_parameters(sequence, parameters)) {
      out_.pop_back();                            // the open SGR's final 'm'
      if (out_.size() == open_ + 2) out_ += '0';  // "ESC[m" is "ESC[0m"
      out_ += ';';
      out_ += parameters.empty() ? "0" : parameters;
      out_ += 'm';
      return;
    }
    out_ += sequence;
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

Capabilities Capabilities::from_terminfo() {
  Capabilities c;
  c.move_to = terminal_capability("cup");
  c.to_column = terminal_capability("hpa");
  c.to_row = terminal_capability("vpa");
  c.right = terminal_capability("cuf1");
  c.right_by = terminal_capability("cuf");
  c.left = terminal_capability("cub1");
  c.foreground = terminal_capability("setaf");
  c.background = terminal_capability("setab");
  if (c.foreground.empty() || c.background.empty()) {
    c.foreground = terminal_capability("setf");
    c.background = terminal_capability("setb");
    c.bgr_colours = true;
  }
  if (!c.foreground.empty() && !c.background.empty()) c.colours = std::max(0, tigetnum("colors"));
  c.default_colours = terminal_capability("op");
  c.normal = terminal_capability("sgr0");
  c.bold = terminal_capability("bold");
  c.reverse = terminal_capability("rev");
  c.drawing_on = terminal_capability("smacs");
  c.drawing_off = terminal_capability("rmacs");
  c.drawing_map = terminal_capability("acsc");
  c.clear = terminal_capability("clear");
  c.show_cursor = terminal_capability("cnorm");
  c.hide_cursor = terminal_capability("civis");
  c.wrap_off = terminal_capability("rmam");
  c.wrap_on = terminal_capability("smam");
  c.auto_wrap = flag("am");
  c.wrap_glitch = flag("xenl");
  c.move_in_standout = flag("msgr");
  c.erase_in_colour = flag("bce");
  c.direct_colour = flag("RGB") || flag("Tc");
  return c;
}

CellWriter::CellWriter(Capabilities capabilities, bool utf8)
    : caps_(std::move(capabilities)), utf8_(utf8) {
  normal_ends_drawing_ =
      !caps_.drawing_off.empty() && caps_.normal.find(caps_.drawing_off) != std::string::npos;
  if (!caps_.drawing_on.empty() && !caps_.drawing_off.empty()) {
    const std::string& map = caps_.drawing_map;
    for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
      const auto letter = static_cast<unsigned char>(map[i]);
      if (letter < drawing_map_.size()) drawing_map_[letter] = map[i + 1];
    }
  }
}

void CellWriter::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  left_ = std::max(0, (columns - screen::kColumns) / 2);
  top_ = std::max(0, (rows - screen::kRows) / 2);
  picture_known_ = false;
  screen_blank_ = false;
  cursor_known_ = false;
}

CellWriter::Glyph CellWriter::glyph_for(const screen::Cell& cell) const {
  const StandIn substitute = utf8_ ? StandIn{} : stand_in(cell.glyph);
  // A double line drawn as a single one has its colours reversed (without colour: reverse
  // video toggled), so that it still differs from a single line.
  TerminalStyle style = substitute.doubled ? style_for(cell.bg, cell.fg, caps_.colours)
                                           : style_for(cell.fg, cell.bg, caps_.colours);
  if (substitute.doubled && !style.coloured) {
    style = style_for(cell.fg, cell.bg, caps_.colours);
    style.reverse = !style.reverse;
  }
  Glyph glyph;
  if (style.coloured) {
    glyph.pen.fg = style.fg;
    glyph.pen.bg = style.bg;
  }
  glyph.pen.bold = style.bold;
  glyph.pen.reverse = style.reverse;
  if (!style.coloured && cell.glyph == U'\u2588') {
    // Without colour a full block shows only as dark; it stands for its colour, so it is a
    // blank in reverse video where that colour is light: a focused scroll bar's bright
    // thumb then differs from an unfocused one's black thumb.
    glyph.pen.bold = false;
    glyph.pen.reverse = light_without_colour(cell.fg);
    glyph.bytes[0] = ' ';
    glyph.length = 1;
    return glyph;
  }
  if (utf8_) {
    const char32_t shown = wcwidth(static_cast<wchar_t>(cell.glyph)) == 1 ? cell.glyph : U'?';
    std::string bytes;
    screen::append_utf8(bytes, shown);
    glyph.length = static_cast<int>(std::min(bytes.size(), glyph.bytes.size()));
    std::copy_n(bytes.begin(), glyph.length, glyph.bytes.begin());
    return glyph;
  }
  glyph.bytes[0] = substitute.ascii;
  glyph.length = 1;
  const auto letter = static_cast<unsigned char>(substitute.line_drawing);
  if (letter != 0 && letter < drawing_map_.size() && drawing_map_[letter] != 0) {
    glyph.bytes[0] = drawing_map_[letter];
    glyph.pen.drawing = true;
  }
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
  return fill(format, caps_.bgr_colours
                          ? (value & 8) | ((value & 1) << 2) | (value & 2) | ((value & 4) >> 2)
                          : value);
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
  if (target.fg >= 0 && target.fg != now.fg) out.add(colour(false, target.fg));
  if (target.bg >= 0 && target.bg != now.bg) out.add(colour(true, target.bg));
  if (target.drawing && drawing != kOn) out.add(caps_.drawing_on);
  pen_ = target;
  pen_known_ = true;
}

std::string CellWriter::resend_up_to(int x) const {
  std::string cells;
  const int y = cursor_y_ - top_;
  if (y < 0 || y >= screen::kRows || cursor_x_ < left_ || x - left_ > screen::kColumns) return {};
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
  std::string best = fill(caps_.move_to, y, x);
  const auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursor_known_ && y == cursor_y_) {
    consider(fill(caps_.to_column, x));
    if (x == cursor_x_ + 1) consider(caps_.right);
    if (x == cursor_x_ - 1) consider(caps_.left);
    if (x > cursor_x_) {
      consider(fill(caps_.right_by, x - cursor_x_));
      if (picture_known_ && x - cursor_x_ <= 8) consider(resend_up_to(x));
    }
  } else if (cursor_known_ && x == cursor_x_) {
    consider(fill(caps_.to_row, y));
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
  move(x, y);
  set_pen(glyph.pen);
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

void CellWriter::draw(const screen::Frame& frame) {
  const bool all = !picture_known_;
  if (all) clear_for_picture();
  const int rows = std::min(screen::kRows, rows_);
  const int columns = std::min(screen::kColumns, columns_);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const screen::Cell& cell = frame.cells.at(x, y);
      if (!all && cell == shown_.at(x, y)) continue;
      put(left_ + x, top_ + y, glyph_for(cell));
      shown_.at(x, y) = cell;
    }
  }
  picture_known_ = true;
  screen_blank_ = false;
  const bool caret = frame.caret_visible &&
                     screen::CellBuffer::contains(frame.caret_x, frame.caret_y) &&
                     frame.caret_x < columns_ && frame.caret_y < rows_;
  if (caret) move(left_ + frame.caret_x, top_ + frame.caret_y);
  cursor_visible(caret);
}

void CellWriter::clear() {
  set_pen(Pen{});
  out_ += caps_.clear;
  cursor_x_ = cursor_y_ = 0;  // clearing homes the cursor
  cursor_known_ = !caps_.clear.empty();
  picture_known_ = false;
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
  screen_blank_ = false;
}

void CellWriter::set_colours(int colours) {
  caps_.colours = colours;
  picture_known_ = false;
  pen_known_ = false;  // the old depth's colour numbers mean other colours now
}

std::string CellWriter::take_output() {
  std::string output;
  output.swap(out_);
  return output;
}

}  // namespace ravlo::terminal
