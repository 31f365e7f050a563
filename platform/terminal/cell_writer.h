// Turns frames into the least output a terminal needs: only changed cells, the cheapest
// cursor move to each, one combined colour change where the colours differ, and nothing
// put back after a frame. It keeps its own record of the terminal's cursor, attributes
// and contents, so nothing else may write cells to the terminal behind its back.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/cells.h"
#include "platform/terminal/terminfo.h"

namespace ravlo::terminal {

// The terminal's own control strings (terminfo's, without padding); an empty string is a
// capability the terminal lacks. Parameterised ones are in terminfo's % notation.
struct Capabilities {
  std::string move_to;           // cup: row, column
  std::string to_column;         // hpa: column
  std::string to_row;            // vpa: row
  std::string right;             // cuf1
  std::string right_by;          // cuf: count
  std::string left;              // cub1
  std::string foreground;        // setaf (or setf): colour
  std::string background;        // setab (or setb): colour
  bool bgr_colours = false;      // setf/setb number colours blue-green-red
  std::string default_colours;   // op
  std::string normal;            // sgr0
  std::string bold;              // bold
  std::string reverse;           // rev
  std::string drawing_on;        // smacs
  std::string drawing_off;       // rmacs
  std::string drawing_map;       // acsc: pairs of line-drawing letter, terminal character
  std::string clear;             // clear
  std::string clear_to_end;      // el: clears from the cursor to the end of its row
  std::string carriage_return;   // cr: to the first column of the cursor's row
  std::string scroll_forward;    // ind: on the bottom row, scrolls the screen up a row
  std::string scroll_reverse;    // ri: on the top row, scrolls the screen down a row
  std::string show_cursor;       // cnorm
  std::string hide_cursor;       // civis
  std::string wrap_off;          // rmam
  std::string wrap_on;           // smam
  bool auto_wrap = false;        // am
  bool wrap_glitch = false;      // xenl: the cursor stays on the last column until more text
  bool move_in_standout = true;  // msgr: moving keeps bold and reverse intact
  bool erase_in_colour = false;  // bce: clearing fills with the current background
  bool direct_colour = false;    // RGB or Tc: the terminal takes colour values
  // The colour depth in use: 0 (none), 8, 16, 256 or kDirectColour. 256 and direct colour
  // are sent as ISO 8613-6 SGRs, which every terminal that has them reads.
  int colours = 0;

  // The capabilities of the terminal `description` describes.
  static Capabilities from_description(const TerminalDescription& description);
};

class CellWriter {
 public:
  CellWriter(Capabilities capabilities, bool utf8);

  // The terminal's size; what it shows must then be drawn again whole. A larger terminal
  // shows the 80 x 25 picture centred on a black margin; one with fewer rows shows a view of
  // the picture that holds each frame's kept rows (its active window), and moves only when
  // it must.
  void resize(int columns, int rows);
  // The terminal cell where the picture's top-left cell stands (above the terminal's top
  // while the view of a shorter terminal has moved down).
  int left() const { return left_; }
  int top() const { return top_; }
  // Appends what turns the terminal's picture into `frame`, the cursor put on its place. The
  // first frame, and the first after `clear` or `reclaim`, clears the screen and draws all.
  // A frame that is one colour from edge to edge is one erase in that colour.
  void draw(const screen::Frame& frame);
  // Appends what turns the terminal's text into `words` (the screen-reader mode): the words
  // from the top left, wrapped at blanks at the terminal's width, in its own colours; only
  // rows whose text changed are written, and the cursor goes to the caret.
  void draw_words(const screen::Words& words);
  // The colour depth from now on (screen::kDirectColour and the rest, as in Capabilities).
  // The next frame writes every cell again in it, without clearing the screen first.
  void set_colour_depth(int colours);
  int colour_depth() const { return caps_.colours; }
  // Clears the screen in the terminal's own colours.
  void clear();
  // ASCII text in the terminal's own colours, for messages outside the 80 x 25 picture.
  void text(int x, int y, std::string_view ascii);
  void cursor_visible(bool visible);
  // Before the terminal is handed over: its own colours, normal attributes, the cursor on.
  void release();
  // After it is taken back: nothing about it is known until the next frame sets it.
  void reclaim();

  // Bytes of the caller's own, to go out ahead of what is appended next, in its output.
  void pass(std::string_view bytes) { out_ += bytes; }
  // The bytes appended since the last call, for the caller to send.
  std::string take_output();

 private:
  struct Pen {
    int fg = -1;  // -1: the terminal's own colour
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool drawing = false;  // the line-drawing character set
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Glyph {
    Pen pen;
    std::array<char, 4> bytes{};
    int length = 0;
  };
  // What a glyph is sent as, whatever its colours: its bytes (UTF-8, or the stand-in), and
  // for a stand-in whether it is in line drawing and stands for a double line.
  struct Shape {
    char32_t glyph = 0;
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
    bool drawing = false;
    bool doubled = false;
  };

  Glyph glyph_for(const screen::Cell& cell) const;
  // `narrow`: the glyph is known to take one column, which spares asking the locale.
  Shape shape_of(char32_t glyph, bool narrow) const;
  // The shape from the table of the code page 437 glyphs, else worked out.
  Shape shape_for(char32_t glyph) const;
  // The pen of every pair of DOS colours (the foreground's four bits, then the
  // background's), for the current colour depth.
  void make_pens();
  std::string colour(bool background, int value) const;
  // `colour`'s text, made once per colour depth and value.
  const std::string& colour_text(bool background, int value);
  void set_pen(const Pen& pen);
  // Clears the screen before the whole picture is drawn, the margin around it black.
  void clear_for_picture();
  // Draws a frame that is one colour throughout as one erase in that colour, where the
  // terminal can; false where it cannot.
  bool erase_to(const screen::Frame& frame);
  // The first picture row that a view of the terminal's rows shows for `frame`.
  int view_for(const screen::Frame& frame) const;
  // Moves the view to start at picture row `first`, scrolling the terminal where that is
  // cheaper than writing what moved.
  void move_view(int first);
  int rows_on_view() const { return std::min(screen::kRows, rows_); }
  void move(int x, int y);
  // The cells from the cursor up to column `x` on its row, when they show in the current
  // pen and so can be sent again to move the cursor; else empty.
  std::string resend_up_to(int x) const;
  void put(int x, int y, const Glyph& glyph);
  void advance(int count);

  Capabilities caps_;
  bool utf8_;
  bool normal_ends_drawing_;  // sgr0 also switches line drawing off
  std::array<char, 128> drawing_map_{};
  ParameterString move_to_;
  ParameterString to_column_;
  ParameterString to_row_;
  ParameterString right_by_;
  // Every frame's cells are nearly all from these: the shapes of the 256 code page 437
  // glyphs, by their codes (each made when first needed; a length of 0 is one not made),
  // and the pens of the 256 colour pairs, made once per colour depth.
  mutable std::array<Shape, 256> shapes_{};
  std::array<Pen, 256> pens_{};
  // The code page 437 code of each code point below U+2700 (where all its glyphs lie), in
  // blocks of 256 code points: the block of each run of 256 (kNoBlock where no glyph lies
  // in it), then the code by the low byte. A code that is not of that glyph means none.
  // The glyphs lie in nine such runs; a glyph in a run beyond the blocks is worked out.
  static constexpr std::uint8_t kNoBlock = 0xFF;
  std::array<std::uint8_t, 0x27> block_of_{};
  std::array<std::array<std::uint8_t, 256>, 9> code_in_block_{};
  // The colour SGRs made so far at the colour depth, by value, foreground then background.
  struct ColourText {
    int value = 0;
    std::string text;
  };
  std::array<std::vector<ColourText>, 2> colour_texts_;
  int columns_ = screen::kColumns;
  int rows_ = screen::kRows;
  int left_ = 0;
  int top_ = 0;
  int first_row_ = 0;  // the picture row on the terminal's top row, in a shorter terminal

  screen::CellBuffer shown_;                 // what the terminal shows, when `picture_known_`
  std::vector<std::u32string> words_shown_;  // its rows of words, when `words_known_`
  bool words_known_ = false;
  bool picture_known_ = false;
  bool rewrite_all_ = false;   // every cell is to be written again, the screen not cleared
  bool screen_blank_ = false;  // cleared, and nothing written since
  Pen pen_;
  bool pen_known_ = false;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  bool cursor_known_ = false;
  int cursor_shown_ = -1;  // -1: not known
  std::string out_;
};

}  // namespace ravlo::terminal
