// Turns frames into the least output a terminal needs: only changed cells, the cheapest
// cursor move to each, one combined colour change where the colours differ, and nothing
// put back after a frame. It keeps its own record of the terminal's cursor, attributes
// and contents, so nothing else may write cells to the terminal behind its back.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/screen/cells.h"

namespace ravlo::terminal {

// A terminfo string capability of the current terminal without its padding marks ("$<5>");
// empty when the terminal lacks it.
std::string terminal_capability(const char* name);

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

  // The capabilities of the terminal ncurses has set up.
  static Capabilities from_terminfo();
};

class CellWriter {
 public:
  CellWriter(Capabilities capabilities, bool utf8);

  // The terminal's size; what it shows must then be drawn again whole. A larger terminal
  // shows the 80 x 25 picture centred on a black margin.
  void resize(int columns, int rows);
  // The terminal cell where the picture's top-left cell stands.
  int left() const { return left_; }
  int top() const { return top_; }
  // Appends what turns the terminal's picture into `frame`, caret included. The first
  // frame, and the first after `clear` or `reclaim`, clears the screen and draws all.
  void draw(const screen::Frame& frame);
  // Clears the screen in the terminal's own colours.
  void clear();
  // ASCII text in the terminal's own colours, for messages outside the 80 x 25 picture.
  void text(int x, int y, std::string_view ascii);
  void cursor_visible(bool visible);
  // Before the terminal is handed over: its own colours, normal attributes, the cursor on.
  void release();
  // After it is taken back: nothing about it is known until the next frame sets it.
  void reclaim();
  // Another colour depth, found after the first frame: the next frame draws all cells.
  void set_colours(int colours);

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

  Glyph glyph_for(const screen::Cell& cell) const;
  std::string colour(bool background, int value) const;
  void set_pen(const Pen& pen);
  // Clears the screen before the whole picture is drawn, the margin around it black.
  void clear_for_picture();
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
  int columns_ = screen::kColumns;
  int rows_ = screen::kRows;
  int left_ = 0;
  int top_ = 0;

  screen::CellBuffer shown_;  // what the terminal shows, when `picture_known_`
  bool picture_known_ = false;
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
