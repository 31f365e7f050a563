#include "platform/terminal/cell_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/terminfo.h"

namespace ravlo::terminal {
namespace {

using screen::Cell;
using screen::Frame;

// The output with ESC shown as "\e", so that expectations read like terminfo.
std::string visible(const std::string& bytes) {
  std::string text;
  for (char c : bytes) text += c == '\x1b' ? std::string(R"(\e)") : std::string(1, c);
  return text;
}

// xterm-256color as the terminfo database describes it, loaded once.
const Capabilities& xterm() {
  static const Capabilities capabilities = [] {
    return Capabilities::from_description(load_terminal_description("xterm-256color").description);
  }();
  return capabilities;
}

// xterm with its own sixteen colours, as RAVLO_COLORS=16 chooses.
Capabilities sixteen() {
  Capabilities capabilities = xterm();
  capabilities.colours = 16;
  return capabilities;
}

Frame blank_frame() {
  Frame frame;
  frame.cells.fill(Cell{U' ', screen::kLightGrey, screen::kBlack});
  return frame;
}

// A blank frame but for one mark in the last cell, so that it is written cell by cell (a
// frame of one colour throughout is one erase) and leaves the cursor off the picture.
Frame marked_frame() {
  Frame frame = blank_frame();
  frame.cells.at(screen::kColumns - 1, screen::kRows - 1).glyph = U'.';
  return frame;
}

void put(Frame& frame, int x, int y, std::u32string_view text, std::uint8_t fg, std::uint8_t bg) {
  for (char32_t glyph : text) frame.cells.at(x++, y) = Cell{glyph, fg, bg};
}

class CellWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xterm().move_to.empty()) << "no xterm-256color in the terminfo database";
    saved_locale_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_locale_.c_str()); }

  // A writer that has drawn `first` already; its output so far is dropped.
  static CellWriter after(const Frame& first, Capabilities capabilities = sixteen(),
                          bool utf8 = true) {
    CellWriter writer(std::move(capabilities), utf8);
    writer.draw(first);
    writer.take_output();
    return writer;
  }
  static std::string draw(CellWriter& writer, const Frame& frame) {
    writer.draw(frame);
    return visible(writer.take_output());
  }

 private:
  std::string saved_locale_;
};

TEST_F(CellWriterTest, FirstFrameClearsAndDrawsEveryCell) {
  CellWriter writer(sixteen(), true);
  Frame frame = blank_frame();
  put(frame, 0, 0, U"Hi", screen::kYellow, screen::kBlue);
  std::string expected = R"(\e[39;49m\e(B\e[m\e[H\e[2J\e[93;44mHi\e[37;40m)" + std::string(78, ' ');
  for (int row = 2; row <= screen::kRows; ++row) {
    expected += R"(\e[)" + std::to_string(row) + ";1H" + std::string(80, ' ');
  }
  expected += R"(\e[?25l)";
  EXPECT_EQ(draw(writer, frame), expected);
}

TEST_F(CellWriterTest, ChangedCellsAreReachedTheCheapestWay) {
  CellWriter writer = after(marked_frame());
  Frame frame = marked_frame();
  put(frame, 10, 5, U"A", screen::kLightGrey, screen::kBlack);
  put(frame, 12, 5, U"B", screen::kLightGrey, screen::kBlack);  // one blank between: sent again
  put(frame, 30, 5, U"C", screen::kLightGrey, screen::kBlack);  // far on the row: a column
  put(frame, 31, 5, U"D", screen::kYellow, screen::kBlue);      // next to it: no move
  put(frame, 34, 5, U"E", screen::kYellow, screen::kBlue);      // two blanks in other colours
  put(frame, 5, 7, U"F", screen::kYellow, screen::kBlue);       // another row, same colours
  EXPECT_EQ(draw(writer, frame), R"(\e[6;11HA B\e[31GC\e[93;44mD\e[2CE\e[8;6HF)");
  // Nothing changed: nothing at all is sent, not even a reset.
  EXPECT_EQ(draw(writer, frame), "");
  // The colours stay set from the last frame: a cell in them needs no SGR.
  put(frame, 6, 7, U"G", screen::kYellow, screen::kBlue);
  EXPECT_EQ(draw(writer, frame), "G");
}

// The code page's glyphs come from the writer's table; any other is sent as its UTF-8 where
// it takes one column, else as "?", alike whether or not its code point lies in the range
// the table is indexed by.
TEST_F(CellWriterTest, GlyphsBeyondTheCodePageAreSentByTheirWidth) {
  CellWriter writer = after(marked_frame());
  Frame frame = marked_frame();
  put(frame, 0, 3, U"\u00E9\u2550\u0100\u20AC\u0301\u4E00\U0001F600x", screen::kLightGrey,
      screen::kBlack);
  EXPECT_EQ(draw(writer, frame), "\\e[4;1H\u00E9\u2550\u0100\u20AC???x");
}

TEST_F(CellWriterTest, OnlyTheColourThatDiffersIsSet) {
  CellWriter writer = after(marked_frame());
  Frame frame = marked_frame();
  put(frame, 0, 3, U"a", screen::kBlack, screen::kBlack);  // foreground only
  put(frame, 1, 3, U"b", screen::kBlack, screen::kCyan);   // background only
  put(frame, 2, 3, U"c", screen::kBrightWhite, screen::kRed);
  EXPECT_EQ(draw(writer, frame), R"(\e[4;1H\e[30ma\e[46mb\e[97;41mc)");
}

TEST_F(CellWriterTest, CaretIsShownWhereAskedAndHiddenOtherwise) {
  CellWriter writer = after(marked_frame());
  Frame frame = marked_frame();
  frame.cursor_placed = true;
  frame.caret_visible = true;
  frame.caret_x = 10;
  frame.caret_y = 12;
  EXPECT_EQ(draw(writer, frame), R"(\e[13;11H\e[?12l\e[?25h)");
  // A change elsewhere comes back to the caret.
  put(frame, 40, 12, U"x", screen::kLightGrey, screen::kBlack);
  EXPECT_EQ(draw(writer, frame), R"(\e[41Gx\e[11G)");
  frame.caret_visible = false;
  EXPECT_EQ(draw(writer, frame), R"(\e[?25l)");
  frame.caret_visible = true;
  frame.caret_x = 200;  // off the screen: hidden
  EXPECT_EQ(draw(writer, frame), "");
}

TEST_F(CellWriterTest, CursorStaysHiddenOnTheFocusAndCostsNothingWhenItStays) {
  CellWriter writer = after(marked_frame());
  Frame frame = marked_frame();
  frame.cursor_placed = true;  // a button's caption, say: hidden
  frame.caret_x = 30;
  frame.caret_y = 9;
  EXPECT_EQ(draw(writer, frame), R"(\e[10;31H)");
  EXPECT_EQ(draw(writer, frame), "");  // nothing moved: not a byte
  // A change elsewhere is written, and the cursor goes back.
  put(frame, 40, 9, U"x", screen::kLightGrey, screen::kBlack);
  EXPECT_EQ(draw(writer, frame), R"(\e[41Gx\e[31G)");
  // With nothing focused the cursor stays where the last cell left it.
  frame.cursor_placed = false;
  put(frame, 41, 9, U"y", screen::kLightGrey, screen::kBlack);
  EXPECT_EQ(draw(writer, frame), R"(\e[42Gy)");
}

TEST_F(CellWriterTest, ShortTerminalShowsAViewThatHoldsTheActiveWindow) {
  Capabilities capabilities = sixteen();
  CellWriter writer(capabilities, true);
  writer.resize(80, 24);
  Frame low = marked_frame();  // a window on rows 8 to 24: the view shows rows 1 to 24
  low.keep_top = 8;
  low.keep_bottom = 24;
  put(low, 0, 24, U"bottom", screen::kLightGrey, screen::kBlack);
  put(low, 0, 0, U"top", screen::kLightGrey, screen::kBlack);
  const std::string first = draw(writer, low);
  EXPECT_EQ(writer.top(), -1);
  EXPECT_EQ(first.find("top"), std::string::npos);  // row 0 is out of view
  EXPECT_NE(first.find(R"(\e[24;1Hbottom)"), std::string::npos) << first;

  // A window in the middle needs no move; one at the top moves the view down a row: the
  // terminal scrolls and only the row that comes into view is written.
  Frame middle = low;
  middle.keep_top = 2;
  middle.keep_bottom = 20;
  EXPECT_EQ(draw(writer, middle), "");
  EXPECT_EQ(writer.top(), -1);
  Frame high = low;
  high.keep_top = 0;
  high.keep_bottom = 17;
  const std::string up = draw(writer, high);
  EXPECT_EQ(writer.top(), 0);
  EXPECT_EQ(up, R"(\e[1;1H\eMtop)" + std::string(77, ' ')) << up;
  // And back: the terminal scrolls the other way and writes its new bottom row.
  const std::string down = draw(writer, low);
  EXPECT_EQ(writer.top(), -1);
  EXPECT_EQ(down, "\\e[24;1H\nbottom" + std::string(73, ' ') + ".") << down;
  // No active window (the screen hidden for a child): the view stays.
  Frame none = low;
  none.keep_bottom = -1;
  EXPECT_EQ(draw(writer, none), "");
  EXPECT_EQ(writer.top(), -1);

  // Without a scroll the moved rows are compared where they now stand: only what differs
  // there is written (here the rows of the two marks).
  capabilities.scroll_forward.clear();
  capabilities.scroll_reverse.clear();
  CellWriter plain(capabilities, true);
  plain.resize(80, 24);
  draw(plain, low);
  const std::string moved = draw(plain, high);
  EXPECT_EQ(plain.top(), 0);
  EXPECT_NE(moved.find("top"), std::string::npos);
  EXPECT_LT(moved.size(), 200u) << moved;
}

TEST_F(CellWriterTest, AScreenOfOneColourIsOneErase) {
  // The black desktop before a game: full blocks in black on black.
  Frame black;
  black.cells.fill(Cell{U'\u2588', screen::kBlack, screen::kBlack});
  struct Case {
    const char* terminal;
    int colours;
    bool erase_in_colour;
    std::string expected;
  };
  const Case cases[] = {
      {"16 colours", 16, true, R"(\e[H\e[2J)"},  // the grey-on-black pen is set
      {"256 colours", 256, true, R"(\e[H\e[2J)"},
      {"no colour", 0, true, R"(\e[H\e[2J)"},  // a plain blank is black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    Capabilities capabilities = sixteen();
    capabilities.colours = c.colours;
    capabilities.erase_in_colour = c.erase_in_colour;
    CellWriter writer = after(marked_frame(), capabilities);
    EXPECT_EQ(draw(writer, black), c.expected);
    EXPECT_EQ(draw(writer, black), "");
  }
  // A terminal that erases in its own colours only: every cell is written.
  Capabilities own = sixteen();
  own.erase_in_colour = false;
  CellWriter writer = after(marked_frame(), own);
  EXPECT_GT(draw(writer, black).size(), 2000u);
  // The first frame in a blue: the erase sets the colour first.
  CellWriter fresh(sixteen(), true);
  Frame blue;
  blue.cells.fill(Cell{U' ', screen::kLightGrey, screen::kBlue});
  EXPECT_EQ(draw(fresh, blue), R"(\e(B\e[0;37;44m\e[H\e[2J\e[?25l)");
}

TEST_F(CellWriterTest, ANewColourDepthWritesEveryCellAgainWithoutAClear) {
  Frame frame = marked_frame();
  put(frame, 0, 0, U"Hi", screen::kYellow, screen::kBlue);
  CellWriter writer = after(frame);
  writer.set_colour_depth(kDirectColour);
  EXPECT_EQ(writer.colour_depth(), kDirectColour);
  const std::string redraw = draw(writer, frame);
  EXPECT_EQ(redraw.find(R"(\e[2J)"), std::string::npos);
  EXPECT_EQ(redraw.rfind(R"(\e[1;1H\e(B\e[0;38;2;255;255;85;48;2;0;0;170mHi)", 0), 0u) << redraw;
  EXPECT_EQ(draw(writer, frame), "");
}

TEST_F(CellWriterTest, FewerColoursUseBoldAndReverse) {
  struct Case {
    int colours;
    std::string expected;
  };
  const Case cases[] = {
      // Bright yellow is bold brown; bold goes off only with everything, so the grey cell
      // after it sets both colours again.
      {8, R"(\e[2;1H\e[1;33;44mY\e(B\e[0;37;44m.)"},
      // Without colour a background lighter than dark grey is reverse video, a bright
      // foreground bold: yellow on blue is plain bold, the grey background reverse.
      {0, R"(\e[2;1H\e[1mY\e(B\e[0;7m.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    Capabilities capabilities = sixteen();
    capabilities.colours = c.colours;
    CellWriter writer = after(marked_frame(), capabilities);
    Frame frame = marked_frame();
    put(frame, 0, 1, U"Y", screen::kYellow, screen::kBlue);
    put(frame, 1, 1, U".", screen::kLightGrey, c.colours ? screen::kBlue : screen::kLightGrey);
    EXPECT_EQ(draw(writer, frame), c.expected);
  }
}

TEST_F(CellWriterTest, OneCellInEachColourDepth) {
  struct Case {
    const char* depth;
    int colours;
    std::string expected;
  };
  const Case cases[] = {
      // The VGA palette itself: yellow FFFF55 on blue 0000AA.
      {"direct", kDirectColour, R"(\e[2;1H\e[38;2;255;255;85;48;2;0;0;170mY)"},
      // The nearest entries of the 256-colour table.
      {"256", 256, R"(\e[2;1H\e[38;5;227;48;5;19mY)"},
      // The terminal's own sixteen: bright yellow on blue.
      {"16", 16, R"(\e[2;1H\e[93;44mY)"},
      {"8", 8, R"(\e[2;1H\e[1;33;44mY)"},
      {"mono", 0, R"(\e[2;1H\e[1mY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Capabilities capabilities = xterm();
    capabilities.colours = c.colours;
    CellWriter writer = after(marked_frame(), capabilities);
    Frame frame = marked_frame();
    put(frame, 0, 1, U"Y", screen::kYellow, screen::kBlue);
    EXPECT_EQ(draw(writer, frame), c.expected);
  }
  // Sixteen colours chosen for a terminal whose terminfo has no colour strings.
  Capabilities plain = xterm();
  plain.foreground.clear();
  plain.background.clear();
  plain.colours = 16;
  CellWriter writer = after(marked_frame(), plain);
  Frame frame = marked_frame();
  put(frame, 0, 1, U"Y", screen::kYellow, screen::kBlue);
  EXPECT_EQ(draw(writer, frame), R"(\e[2;1H\e[93;44mY)");
}

// Every colour as a foreground and as a background, in turn, each SGR as the depth spells
// that colour: a colour once sent is sent alike again, as the other ground too.
TEST_F(CellWriterTest, EveryColourOnEitherGroundInEachColourDepth) {
  struct Case {
    const char* depth;
    int colours;
    std::string (*spelling)(std::uint8_t dos_colour, bool background);
  };
  const Case cases[] = {
      {"direct", kDirectColour,
       [](std::uint8_t dos, bool background) {
         const std::uint32_t rgb = vga_rgb(dos);
         return std::string(background ? "48" : "38") + ";2;" + std::to_string(rgb >> 16) + ";" +
                std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF);
       }},
      {"256", 256,
       [](std::uint8_t dos, bool background) {
         return std::string(background ? "48" : "38") + ";5;" + std::to_string(nearest_256(dos));
       }},
      {"16", 16,
       [](std::uint8_t dos, bool background) {
         const int ansi = ansi_colour(dos);
         return std::to_string((ansi < 8 ? 30 + ansi : 90 + ansi - 8) + (background ? 10 : 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Capabilities capabilities = xterm();
    capabilities.colours = c.colours;
    CellWriter writer = after(marked_frame(), capabilities);
    std::string before_fg = c.spelling(screen::kLightGrey, false);
    std::string before_bg = c.spelling(screen::kBlack, true);
    for (const bool swapped : {false, true}) {
      Frame frame = marked_frame();
      // To the row's start: from below the picture the first time, along the row after.
      std::string expected = swapped ? R"(\e[1G)" : R"(\e[2;1H)";
      for (std::uint8_t colour = 0; colour < 16; ++colour) {
        const auto other = static_cast<std::uint8_t>(15 - colour);
        const std::uint8_t fg = swapped ? other : colour;
        const std::uint8_t bg = swapped ? colour : other;
        put(frame, colour, 1, U"x", fg, bg);
        const std::string fg_text = c.spelling(fg, false);
        const std::string bg_text = c.spelling(bg, true);
        std::string parameters = fg_text != before_fg ? fg_text : "";
        if (bg_text != before_bg) parameters += (parameters.empty() ? "" : ";") + bg_text;
        if (!parameters.empty()) expected += R"(\e[)" + parameters + "m";
        expected += "x";
        before_fg = fg_text;
        before_bg = bg_text;
      }
      SCOPED_TRACE(swapped ? "swapped" : "first");
      EXPECT_EQ(draw(writer, frame), expected);
    }
  }
}

TEST_F(CellWriterTest, DoubleLinesWithoutUtf8StandOutInEveryDepth) {
  // A focused button's corner and an unfocused one's: with single lines only, the double
  // one is drawn in reversed colours, so the two never look the same.
  Capabilities no_line_drawing = sixteen();
  no_line_drawing.drawing_map.clear();
  struct Case {
    const char* terminal;
    Capabilities capabilities;
    int colours;
    std::string single_line, double_line;
  };
  const Case cases[] = {
      {"16 colours", sixteen(), 16, R"(\e[1;1H\e[30;46m\e(0lq)", R"(\e[1;1H\e[36m\e(0lq)"},
      {"8 colours", sixteen(), 8, R"(\e[1;1H\e[30;46m\e(0lq)", R"(\e[1;1H\e[36m\e(0lq)"},
      {"no colour", sixteen(), 0, R"(\e[1;1H\e[7m\e(0lq)", R"(\e[1;1H\e(0lq)"},
      {"no line drawing", no_line_drawing, 16, R"(\e[1;1H\e[30;46m+-)", R"(\e[1;1H\e[36m+=)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    Capabilities capabilities = c.capabilities;
    capabilities.colours = c.colours;
    for (const auto& [corner, expected] :
         {std::pair{U"┌─", c.single_line}, {U"╔═", c.double_line}}) {
      CellWriter writer = after(marked_frame(), capabilities, false);
      Frame frame = marked_frame();
      put(frame, 0, 0, corner, screen::kBlack, screen::kCyan);
      EXPECT_EQ(draw(writer, frame), expected);
    }
  }
}

TEST_F(CellWriterTest, WithoutColourAFullBlockIsABlankInItsColoursBrightness) {
  // A scroll bar's thumb: black when unfocused, bright when focused, on a grey trough.
  Capabilities mono = sixteen();
  mono.colours = 0;
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "not UTF-8");
    CellWriter writer = after(marked_frame(), mono, utf8);
    Frame frame = marked_frame();
    put(frame, 0, 0, U"█", screen::kBlack, screen::kLightGrey);
    put(frame, 2, 0, U"█", screen::kYellow, screen::kLightGrey);
    EXPECT_EQ(draw(writer, frame), R"(\e[1;1H  \e[7m )");
  }
}

TEST_F(CellWriterTest, ALargerTerminalShowsThePictureCentredOnBlack) {
  Frame frame = marked_frame();
  put(frame, 0, 0, U"A", screen::kBlack, screen::kLightGrey);
  // Clearing fills with the current background (bce): one clear in black does the margin.
  CellWriter writer(sixteen(), true);
  writer.resize(100, 40);
  EXPECT_EQ(writer.left(), 10);
  EXPECT_EQ(writer.top(), 7);
  const std::string first = draw(writer, frame);
  EXPECT_EQ(first.rfind(R"(\e(B\e[0;37;40m\e[H\e[2J\e[8;11H\e[30;47mA\e[37;40m)", 0), 0u) << first;
  EXPECT_EQ(first.find(std::string(81, ' ')), std::string::npos) << "no margin is written";
  // The last cell of the picture, reached from where the cursor stopped after the frame.
  put(frame, 79, 24, U"Z", screen::kBlack, screen::kLightGrey);
  EXPECT_EQ(draw(writer, frame), "\b\\e[30;47mZ");
  // Without bce the margin cells are written as black blanks.
  Capabilities no_bce = sixteen();
  no_bce.erase_in_colour = false;
  CellWriter painter(no_bce, true);
  painter.resize(100, 40);
  const std::string painted = draw(painter, frame);
  EXPECT_NE(painted.find(R"(\e[H\e[2J\e[37;40m)" + std::string(100, ' ')), std::string::npos);
  EXPECT_NE(painted.find(R"(\e[8;1H)" + std::string(10, ' ') + R"(\e[91G)" + std::string(10, ' ')),
            std::string::npos);
  // Back to 80 x 25: drawn at the top-left corner again.
  writer.resize(80, 25);
  EXPECT_EQ(writer.left(), 0);
  EXPECT_NE(draw(writer, frame).find(R"(\e[H\e[2J\e[30;47mA)"), std::string::npos);
}

TEST_F(CellWriterTest, BoldGoesOffBeforeAMoveWhereMovingWouldSpoilIt) {
  Capabilities capabilities = sixteen();
  capabilities.colours = 8;
  capabilities.move_in_standout = false;
  CellWriter writer = after(marked_frame(), capabilities);
  Frame frame = marked_frame();
  put(frame, 0, 1, U"Y", screen::kYellow, screen::kBlue);
  put(frame, 5, 1, U"Y", screen::kYellow, screen::kBlue);
  EXPECT_EQ(draw(writer, frame), R"(\e[2;1H\e[1;33;44mY\e(B\e[0;33;44m\e[6G\e[1mY)");
}

TEST_F(CellWriterTest, ColoursInBlueGreenRedOrderForSetfTerminals) {
  Capabilities capabilities = sixteen();
  capabilities.foreground = "\x1b[3%p1%dm";
  capabilities.background = "\x1b[4%p1%dm";
  capabilities.bgr_colours = true;
  capabilities.colours = 8;
  CellWriter writer = after(marked_frame(), capabilities);
  Frame frame = marked_frame();
  put(frame, 0, 1, U"r", screen::kRed, screen::kCyan);  // ANSI red 1, cyan 6
  EXPECT_EQ(draw(writer, frame), R"(\e[2;1H\e[34;43mr)");
}

TEST_F(CellWriterTest, WithoutUtf8LinesUseTheLineDrawingSet) {
  CellWriter writer = after(marked_frame(), sixteen(), false);
  Frame frame = marked_frame();
  put(frame, 0, 2, U"┌─╗A┤é", screen::kLightGrey, screen::kBlack);
  // The set stays on across frames and goes off for plain text.
  // The double corner is drawn reversed, as every double line that shows as a single one.
  EXPECT_EQ(draw(writer, frame), R"(\e[3;1H\e(0lq\e[30;47mk\e(B\e[37;40mA\e(0u\e(B?)");
  put(frame, 0, 4, U"│", screen::kLightGrey, screen::kBlack);
  put(frame, 0, 5, U"│", screen::kYellow, screen::kBlue);
  EXPECT_EQ(draw(writer, frame), R"(\e[5;1H\e(0x\e[6;1H\e[93;44mx)");
  // sgr0 ends the set on this terminal, so a reset needs no separate switch.
  Capabilities eight = sixteen();
  eight.colours = 8;
  CellWriter eight_colours = after(marked_frame(), eight, false);
  Frame bold = marked_frame();
  put(bold, 0, 0, U"│", screen::kYellow, screen::kBlack);
  put(bold, 1, 0, U"a", screen::kLightGrey, screen::kBlack);
  EXPECT_EQ(draw(eight_colours, bold), R"(\e[1;1H\e[1;33m\e(0x\e(B\e[0;37;40ma)");
}

TEST_F(CellWriterTest, MovesFallBackToCursorAddressing) {
  Capabilities capabilities = sixteen();
  capabilities.to_column.clear();
  capabilities.right_by.clear();
  capabilities.right.clear();
  CellWriter writer = after(marked_frame(), capabilities);
  Frame frame = marked_frame();
  put(frame, 2, 3, U"a", screen::kLightGrey, screen::kBlack);
  put(frame, 40, 3, U"b", screen::kLightGrey, screen::kBlack);
  EXPECT_EQ(draw(writer, frame), R"(\e[4;3Ha\e[4;41Hb)");
}

TEST_F(CellWriterTest, LastCellOfATerminalThatWrapsAtOnce) {
  struct Case {
    std::string wrap_off;
    std::string expected;
  };
  const Case cases[] = {
      {"\x1b[?7l", R"(\e[25;80H\e[?7lZ\e[?7h)"},  // wrapping off around it
      {"", ""},                                   // else left alone rather than scroll
  };
  for (const Case& c : cases) {
    Capabilities capabilities = sixteen();
    capabilities.wrap_glitch = false;
    capabilities.wrap_off = c.wrap_off;
    CellWriter writer = after(marked_frame(), capabilities);
    Frame frame = marked_frame();
    put(frame, 79, 24, U"Z", screen::kLightGrey, screen::kBlack);
    EXPECT_EQ(draw(writer, frame), c.expected);
  }
}

TEST_F(CellWriterTest, HandOverResetsAndTakingBackDrawsAllAfresh) {
  CellWriter writer = after(marked_frame());
  writer.release();
  EXPECT_EQ(visible(writer.take_output()), R"(\e[39;49m\e(B\e[m\e[?12l\e[?25h)");
  writer.release();  // already handed over: nothing more
  EXPECT_EQ(writer.take_output(), "");
  writer.reclaim();
  const std::string redraw = draw(writer, marked_frame());
  EXPECT_EQ(redraw.rfind(R"(\e[39;49m\e(B\e[m\e[H\e[2J\e[37;40m)", 0), 0u) << redraw;
  EXPECT_NE(redraw.find(R"(\e[25;1H)" + std::string(79, ' ') + R"(.\e[?25l)"), std::string::npos);
}

TEST_F(CellWriterTest, ClearAndTextForTheSizeNotice) {
  CellWriter writer = after(marked_frame());
  writer.resize(30, 10);
  writer.clear();
  writer.text(0, 0, "Too small.");
  writer.text(0, 1, std::string(30, '-'));  // a full line: where the cursor is next is unsure
  writer.text(0, 2, "x");
  writer.cursor_visible(false);  // already hidden
  EXPECT_EQ(visible(writer.take_output()), R"(\e[39;49m\e(B\e[m\e[H\e[2JToo small.\e[2;1H)" +
                                               std::string(30, '-') + R"(\e[3;1Hx)");
  // Back to full size: the next frame clears the notice away and draws everything.
  writer.resize(80, 25);
  EXPECT_EQ(draw(writer, marked_frame()).rfind(R"(\e[H\e[2J\e[37;40m)", 0), 0u);
}

screen::Words words(std::u32string text, int caret = 0, bool shown = false) {
  return screen::Words{std::move(text), caret, shown};
}

// The screen-reader mode: words from the top left in the terminal's own colours, a row
// written only where its text changed, the rest of a longer row before it cleared, the cursor
// on the caret.
TEST_F(CellWriterTest, WordsAreWrittenRowByRowWhereTheyChanged) {
  CellWriter writer(sixteen(), true);
  writer.resize(40, 5);
  const auto said = [&writer](const screen::Words& w) {
    writer.draw_words(w);
    return visible(writer.take_output());
  };
  EXPECT_EQ(said(words(U"Options, button, 4 of 8")),
            "\\e[39;49m\\e(B\\e[m\\e[H\\e[2JOptions, button, 4 of 8\r\\e[?25l");
  // Back to the start in one byte, a carriage return.
  EXPECT_EQ(said(words(U"Exit, button, 2 of 8")), "Exit, button, 2 of 8\\e[K\r");
  EXPECT_EQ(said(words(U"Exit, button, 2 of 8")), "");  // the same words: not a byte
  // Wrapped at the last blank that fits; the next, shorter words clear the row below.
  EXPECT_EQ(said(words(U"Termination. ! EXIT Ravlo? OK, button and more words")),
            R"(Termination. ! EXIT Ravlo? OK, button\e[2;1Hand more words\e[1;1H)");
  EXPECT_EQ(said(words(U"Ravlo window. Exit, button, 2 of 8")),
            R"(Ravlo window. Exit, button, 2 of 8\e[K\e[2;1H\e[K\e[1d)");
  // A text box's caret, shown where it stands in the words.
  EXPECT_EQ(said(words(U"Demo name, text box, run, 1 of 2", 23, true)),
            R"(Demo name, text box, run, 1 of 2\e[K\e[24G\e[?12l\e[?25h)");
}

TEST_F(CellWriterTest, WordsKeepOffTheLastCellAndShowWhatTheLocaleCannotAsQuestionMarks) {
  CellWriter writer(sixteen(), false);
  writer.resize(10, 2);
  writer.draw_words(words(U"0123456789 \u00E9123456789xyz"));
  const std::string out = visible(writer.take_output());
  // The second row would reach the terminal's last cell, which a terminal that wraps at once
  // scrolls on: it stops one short.
  EXPECT_NE(out.find(R"(0123456789\e[2;1H?12345678)"), std::string::npos) << out;
  // Taken back from another program: written whole again after a clear; on a screen
  // cleared just now, without another.
  writer.reclaim();
  writer.draw_words(words(U"x"));
  EXPECT_NE(visible(writer.take_output()).find(R"(\e[H\e[2Jx)"), std::string::npos);
  writer.clear();
  writer.take_output();
  writer.draw_words(words(U"y"));
  EXPECT_EQ(visible(writer.take_output()), "y\r");
}

}  // namespace
}  // namespace ravlo::terminal
