/*
 * Checks how raw terminal bytes become key, mouse and paste events, and how presses pair up into
 * double clicks. The decoding cases live in four static tables, which are run once with the bytes
 * fed whole and again split at different places, so a row added to a table is covered by both.
 * Bytes go in through feed, flush settles whatever is still held, and drain collects the events as
 * the text event_text gives them. The remaining tests look at the state between those calls: what
 * is pending, a paste left open, a reset, and terminal replies, which come out of their own queue.
 */
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/event_text.h"

namespace ravlo::terminal {
namespace {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

// Takes events until next has none left, oldest first. Terminal replies are not among them; they
// stay queued for next_reply.
std::vector<std::string> drain(InputDecoder& decoder) {
  std::vector<std::string> events;
  while (auto e = decoder.next()) events.push_back(event_text(*e));
  return events;
}

// Feeds all bytes at once, then (as the back end does when no more bytes come) flushes.
std::vector<std::string> decode(std::string_view bytes) {
  InputDecoder decoder;
  decoder.feed(bytes);
  // Without this a lone ESC would stay held, since it may begin a sequence. The flush turns it
  // into Escape, turns "ESC [" into Alt+'[', and drops a cut-off "ESC [ 1 ; 5".
  decoder.flush();
  return drain(decoder);
}

// One table row: the bytes fed and the events expected in order, spelled as event_text spells
// them. A literal converts to std::string only up to its first zero byte, so a row holding one
// would need an explicit length.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> events;
};

// In the modified forms the second parameter less one is a bit set: 1 Shift, 2 Alt, 4 Ctrl. So
// "1;7C" gives 7 - 1 = 6, Alt+Ctrl+Right. The literal for Alt+'1' is in two pieces because a hex
// escape takes in every hex digit after it, and "\x1b1" would be read as one number.
const std::vector<Case>& key_cases() {
  static const std::vector<Case> cases = {
      {"printable ASCII", "aZ 9~", {"'a'", "'Z'", "' '", "'9'", "'~'"}},
      {"UTF-8 of two, three and four bytes",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {"'\xC3\xA9'", "'\xE2\x82\xAC'", "'\xF0\x9F\x98\x80'"}},
      {"Enter as CR and LF", "\r\n", {"Enter", "Enter"}},
      {"Tab and Shift+Tab", "\t\x1b[Z", {"Tab", "BackTab"}},
      {"Backspace as DEL and BS", "\x7f\x08", {"Backspace", "Backspace"}},
      {"Ctrl+letters", "\x01\x1a\x03", {"Ctrl+'a'", "Ctrl+'z'", "Ctrl+'c'"}},
      {"arrows, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
      {"arrows, SS3 form", "\x1bOA\x1bOB\x1bOC\x1bOD", {"Up", "Down", "Right", "Left"}},
      {"arrows with modifiers",
       "\x1b[1;5A\x1b[1;3D\x1b[1;2B\x1b[1;7C\x1b[1;6D",
       {"Ctrl+Up", "Alt+Left", "Shift+Down", "Alt+Ctrl+Right", "Ctrl+Shift+Left"}},
      {"Shift with arrows, Home and End, xterm and rxvt forms",
       "\x1b[1;2H\x1b[1;2F\x1bO2D\x1b[d\x1b[c\x1b[7$\x1b[8$\x1b[3;2~",
       {"Shift+Home", "Shift+End", "Shift+Left", "Shift+Left", "Shift+Right", "Shift+Home",
        "Shift+End", "Shift+Delete"}},
      {"Home and End in every form",
       "\x1b[1~\x1b[4~\x1bOH\x1bOF\x1b[H\x1b[F\x1b[7~\x1b[8~",
       {"Home", "End", "Home", "End", "Home", "End", "Home", "End"}},
      {"editing and paging keys",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {"Insert", "Delete", "PgUp", "PgDn"}},
      {"tilde keys with modifiers", "\x1b[3;5~\x1b[5;3~", {"Ctrl+Delete", "Alt+PgUp"}},
      {"keypad Enter", "\x1bOM", {"Enter"}},
      {"Alt+letter and Alt+digit",
       "\x1bx\x1bX\x1b"
       "1",
       {"Alt+'x'", "Alt+'X'", "Alt+'1'"}},
      {"Alt with Enter, Backspace and a UTF-8 letter",
       "\x1b\r\x1b\x7f\x1b\xC3\xA9",
       {"Alt+Enter", "Alt+Backspace", "Alt+'\xC3\xA9'"}},
      {"Alt+special key as ESC ESC sequence", "\x1b\x1b[A\x1b\x1bOH", {"Alt+Up", "Alt+Home"}},
      {"lone Escape", "\x1b", {"Escape"}},
      {"Escape twice", "\x1b\x1b", {"Escape", "Escape"}},
      {"Escape then Alt+key", "\x1b\x1bx", {"Escape", "Alt+'x'"}},
      {"Alt+[ and Alt+O once nothing follows", "\x1b[", {"Alt+'['"}},
      {"Alt+O", "\x1bO", {"Alt+'O'"}},
  };
  return cases;
}

// In the "<" reports the first number is a button plus flags: 4 Shift, 8 Alt, 16 Ctrl, 32 motion,
// 64 wheel. So 35 is 32 + 3, motion with no button, which is reported as b0. The legacy form adds
// 32 to each value: "!" is 33, so column 1, which becomes 0, and "#" is 35, so 3, a release that
// does not say of which button.
const std::vector<Case>& mouse_cases() {
  static const std::vector<Case> cases = {
      {"left press and release, 1-based to 0-based",
       "\x1b[<0;1;1M\x1b[<0;1;1m",
       {"mouse press b0 0,0", "mouse release b0 0,0"}},
      {"middle and right buttons",
       "\x1b[<1;10;5M\x1b[<2;80;25m",
       {"mouse press b1 9,4", "mouse release b2 79,24"}},
      {"drag with the left button and bare motion",
       "\x1b[<32;4;3M\x1b[<35;6;7M",
       {"mouse move b0 3,2", "mouse move b0 5,6"}},
      {"wheel", "\x1b[<64;3;4M\x1b[<65;3;4M", {"mouse wheel-up b0 2,3", "mouse wheel-down b0 2,3"}},
      {"modifier bits",
       "\x1b[<16;2;2M\x1b[<8;2;2M\x1b[<4;2;2M",
       {"Ctrl+mouse press b0 1,1", "Alt+mouse press b0 1,1", "Shift+mouse press b0 1,1"}},
      {"beyond the 80 x 25 screen is still reported", "\x1b[<0;120;40M", {"mouse press b0 119,39"}},
      {"legacy X10 report", "\x1b[M !!\x1b[M#!!", {"mouse press b0 0,0", "mouse release b0 0,0"}},
  };
  return cases;
}

// Most rows end in a good key, which shows that the bad bytes were dropped without taking the next
// ones along. In the UTF-8 row the "(" that breaks off a two-byte letter survives as a key, while
// an overlong form, a surrogate and a value above U+10FFFF vanish.
const std::vector<Case>& malformed_cases() {
  static const std::vector<Case> cases = {
      {"unknown CSI keys are dropped", "\x1b[24~\x1b[202~\x1b[I\x1b[Oa", {"'a'"}},
      {"function keys are dropped", "\x1bOP\x1b[1;2Q\x1b[[Ab", {"'b'"}},
      {"mouse with missing or zero coordinates", "\x1b[<0;5M\x1b[<0;0;3M\x1b[<0;3;0Mc", {"'c'"}},
      {"mouse with extra buttons or horizontal wheel", "\x1b[<128;1;1M\x1b[<66;1;1Md", {"'d'"}},
      {"press of no button", "\x1b[<3;1;1Me", {"'e'"}},
      {"huge numbers", "\x1b[<0;999999999;1M\x1b[99999999999~f", {"'f'"}},
      {"sub-parameters and intermediates", "\x1b[1:5A\x1b[ qg", {"'g'"}},
      {"over-long sequence is skipped whole", "\x1b[" + std::string(200, '1') + "Ah", {"'h'"}},
      {"sequence cut off by a control byte keeps the byte", "\x1b[1;\r", {"Enter"}},
      {"sequence cut off by a new one", "\x1b[5\x1b[A", {"Up"}},
      {"invalid UTF-8 is dropped",
       "\xC3(\xFF\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80i",
       {"'('", "'i'"}},
      {"C1 controls encoded in UTF-8 are dropped", "\xC2\x9Bj", {"'j'"}},
      {"unfinished sequence at a pause is dropped", "\x1b[1;5", {}},
      {"unfinished UTF-8 at a pause is dropped", "\xE2\x82", {}},
      {"count on an arrow is no key", "\x1b[3Ak", {"'k'"}},
  };
  return cases;
}

// Bracketed paste: whatever comes between the brackets is text, never keys.
const std::vector<Case>& paste_cases() {
  // The expected text is the raw bytes between the brackets, even the start of a closing bracket
  // or invalid UTF-8. The outer quotes come from event_text, so a pasted text that has quotes of
  // its own shows them doubled.
  static const std::vector<Case> cases = {
      {"a paste between keys",
       "a\x1b[200~hello world\x1b[201~b",
       {"'a'", "paste 'hello world'", "'b'"}},
      {"keys, controls and line breaks inside a paste are text",
       "\x1b[200~\x1b[A\x1bx\r\n\x03\t\x1b[201~",
       {"paste '\x1b[A\x1bx\r\n\x03\t'"}},
      {"a paste of a half sequence and of bytes that are no UTF-8",
       "\x1b[200~\x1b[20\xC3(\xFF\x1b[201~",
       {"paste '\x1b[20\xC3(\xFF'"}},
      {"an empty paste", "\x1b[200~\x1b[201~", {"paste ''"}},
      {"a closing bracket without an opening one is dropped", "\x1b[201~c", {"'c'"}},
      {"two pastes in a row",
       "\x1b[200~'/a b.wad'\x1b[201~\x1b[200~file:///c.wad\x1b[201~",
       {"paste ''/a b.wad''", "paste 'file:///c.wad'"}},
  };
  return cases;
}

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
    // which row failed.
    EXPECT_EQ(decode(c.bytes), c.events) << c.name;
  }
}

TEST(InputDecoder, Keys) { expect_cases(key_cases()); }
TEST(InputDecoder, Mouse) { expect_cases(mouse_cases()); }
TEST(InputDecoder, MalformedInputIsDroppedWithoutLosingWhatFollows) {
  expect_cases(malformed_cases());
}
TEST(InputDecoder, BracketedPaste) { expect_cases(paste_cases()); }

// A paste that pauses (a slow link, a big paste in many reads) is not cut short, and is
// never read as keys. One whose closing bracket never comes ends when the caller has waited
// longer than any terminal pauses in a paste (flush), with what it holds; keys work again.
TEST(InputDecoder, APasteEndsAtItsBracketOrAtALongPause) {
  InputDecoder decoder;
  // The last ESC could begin the closing bracket, so it cannot be settled yet. The "[A" fed next
  // shows that it does not, and both become part of the text instead of an Up key.
  decoder.feed("\x1b[200~one \x1b");
  decoder.pause();
  EXPECT_EQ(decoder.pending(), InputDecoder::Pending::kPaste);
  decoder.feed("[A two\x1b[201~x");
  EXPECT_EQ(drain(decoder), (std::vector<std::string>{"paste 'one \x1b[A two'", "'x'"}));

  // The second text stops inside a closing bracket. The flush drops that partial "ESC [ 20", so
  // both rounds expect the same paste. The decoder is reused throughout, so anything left over
  // from one round would show up in the next.
  for (const std::string unended : {"/path/ok.wad", "/path/ok.wad\x1b[20"}) {
    decoder.feed("\x1b[200~" + unended);
    EXPECT_EQ(decoder.pending(), InputDecoder::Pending::kPaste);
    decoder.flush();
    EXPECT_EQ(decoder.pending(), InputDecoder::Pending::kNone);
    decoder.feed("\x1b");
    decoder.flush();
    decoder.feed("\x1bx\x03\r");
    EXPECT_EQ(drain(decoder), (std::vector<std::string>{"paste '/path/ok.wad'", "Escape", "Alt+'x'",
                                                        "Ctrl+'c'", "Enter"}));
  }
}

// A paste far larger than any drop needs keeps its first MiB, and still finds its end and a
// terminal's reply among its last bytes, whether or not its end comes.
TEST(InputDecoder, AHugePasteKeepsWhatADropNeeds) {
  // The limit is 1,048,576 bytes, which the first 16 of the 48 chunks fill. The rest is read but
  // not kept.
  constexpr std::size_t kKept = std::size_t{1} << 20;
  const std::string chunk(65536, 'a');
  for (const bool ended : {true, false}) {
    InputDecoder decoder;
    decoder.feed("\x1b[200~");
    for (int i = 0; i < 48; ++i) decoder.feed(chunk);  // 3 MiB
    // This reply arrives in the middle of the paste and past the limit, so it must be recognised
    // among bytes that are otherwise discarded.
    decoder.feed("\x1b[>41;379;0c");
    decoder.feed(ended ? "bb\x1b[201~z" : "bb");
    if (!ended) decoder.flush();
    auto paste = decoder.next();
    ASSERT_TRUE(paste.has_value());
    EXPECT_EQ(paste->type, InputEvent::Type::kPaste);
    EXPECT_EQ(paste->text, std::string(kKept, 'a'));
    // With the bracket seen, "z" is a key again. Without it the flush ends the paste and the "bb"
    // after the reply yields no keys.
    EXPECT_EQ(drain(decoder), ended ? std::vector<std::string>{"'z'"} : std::vector<std::string>{});
    auto reply = decoder.next_reply();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->parameters, "41;379;0");
  }
}

// A terminal's bytes may arrive in any number of reads: every split decodes the same.
TEST(InputDecoder, EverySplitDecodesAlike) {
  // The loop keeps pointers to the tables, which is sound because they are function-local statics
  // and outlive it.
  for (const auto* table : {&key_cases(), &mouse_cases(), &malformed_cases(), &paste_cases()}) {
    for (const Case& c : *table) {
      // Cuts run from 1 to size - 1, so both parts hold at least one byte. A one-byte row has no
      // such cut and is covered by the byte-by-byte run below.
      for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
        InputDecoder decoder;
        decoder.feed(std::string_view(c.bytes).substr(0, cut));
        // No flush may come between the two feeds: it would turn an ESC cut off from its "[A" into
        // an Escape key followed by plain letters.
        decoder.feed(std::string_view(c.bytes).substr(cut));
        decoder.flush();
        EXPECT_EQ(drain(decoder), c.events) << c.name << ", cut after byte " << cut;
      }
      InputDecoder byte_by_byte;
      // The view points at a loop variable that lasts for one turn, so the decoder must copy the
      // bytes it holds between calls.
      for (char b : c.bytes) byte_by_byte.feed(std::string_view(&b, 1));
      byte_by_byte.flush();
      EXPECT_EQ(drain(byte_by_byte), c.events) << c.name << ", byte by byte";
    }
  }
}

TEST(InputDecoder, SaysWhatItHoldsSoTheCallerKnowsHowLongToWait) {
  struct Row {
    const char* bytes;
    InputDecoder::Pending pending;
    std::vector<std::string> events_so_far;
  };
  // Nothing is flushed here, so these are the states a caller sees between reads. Two ESCs yield
  // no event yet, because "[A" could still follow and make them Alt+Up.
  const std::vector<Row> rows = {
      {"", InputDecoder::Pending::kNone, {}},
      {"a", InputDecoder::Pending::kNone, {"'a'"}},
      {"\x1b", InputDecoder::Pending::kEscape, {}},
      {"\x1b\x1b", InputDecoder::Pending::kEscape, {}},
      {"\x1b[", InputDecoder::Pending::kSequence, {}},
      {"\x1b[<0;3", InputDecoder::Pending::kSequence, {}},
      {"\x1bO", InputDecoder::Pending::kSequence, {}},
      {"\xE2\x82", InputDecoder::Pending::kSequence, {}},
      {"\x1b[A", InputDecoder::Pending::kNone, {"Up"}},
      {"\x1b[?64;1", InputDecoder::Pending::kReply, {}},
      {"\x1b[>41;", InputDecoder::Pending::kReply, {}},
      {"\x1bP1$r0;38", InputDecoder::Pending::kReply, {}},
      {"\x1b[200~a", InputDecoder::Pending::kPaste, {}},
  };
  for (const Row& row : rows) {
    InputDecoder decoder;
    decoder.feed(row.bytes);
    EXPECT_EQ(decoder.pending(), row.pending) << testing::PrintToString(row.bytes);
    EXPECT_EQ(drain(decoder), row.events_so_far) << testing::PrintToString(row.bytes);
  }
}

TEST(InputDecoder, ResetForgetsHalfASequence) {
  InputDecoder decoder;
  decoder.feed("\x1b[1;");
  decoder.reset();
  // Had the first half been kept, "5A" would complete it as Ctrl+Up. After the reset the bytes are
  // three plain characters.
  decoder.feed("5Ax");
  EXPECT_EQ(drain(decoder), (std::vector<std::string>{"'5'", "'A'", "'x'"}));
  EXPECT_EQ(decoder.pending(), InputDecoder::Pending::kNone);
}

TEST(DoubleClickDetector, SecondPressOfTheSameButtonOnTheSameCellInTime) {
  using namespace std::chrono_literals;
  // Starting 10 s after the clock's zero keeps the first press far outside the 400 ms limit of a
  // default time point.
  const auto t0 = DoubleClickDetector::Clock::time_point{} + 10s;
  struct Press {
    int x, y, button;
    std::chrono::milliseconds at;
    bool double_click;
  };
  struct Row {
    const char* name;
    std::vector<Press> presses;
  };
  // The limit is inclusive: 400 ms still pairs and 401 ms does not. A pair is used up once
  // reported, so the third press at 200 ms is single although only 100 ms after the second, and
  // the fourth pairs with it.
  const std::vector<Row> rows = {
      {"quick pair", {{5, 5, 0, 0ms, false}, {5, 5, 0, 400ms, true}}},
      {"too slow", {{5, 5, 0, 0ms, false}, {5, 5, 0, 401ms, false}}},
      {"other cell", {{5, 5, 0, 0ms, false}, {6, 5, 0, 100ms, false}}},
      {"other button", {{5, 5, 0, 0ms, false}, {5, 5, 2, 100ms, false}}},
      {"a third press starts a new pair",
       {{5, 5, 0, 0ms, false},
        {5, 5, 0, 100ms, true},
        {5, 5, 0, 200ms, false},
        {5, 5, 0, 300ms, true}}},
  };
  for (const Row& row : rows) {
    // Rows reuse the same cell, button and start time, so each needs a detector that remembers no
    // earlier press.
    DoubleClickDetector detector;
    for (std::size_t i = 0; i < row.presses.size(); ++i) {
      const Press& p = row.presses[i];
      InputEvent press = InputEvent::mouse(MouseAction::kPress, p.x, p.y, p.button);
      // The detector marks the event in place, and presses must reach it in time order.
      detector.observe(press, t0 + p.at);
      EXPECT_EQ(press.double_click, p.double_click) << row.name << ", press " << i;
      // Releases and moves between the presses change nothing.
      InputEvent release = InputEvent::mouse(MouseAction::kRelease, p.x, p.y, p.button);
      detector.observe(release, t0 + p.at);
      EXPECT_FALSE(release.double_click);
    }
  }
}

}  // namespace
}  // namespace ravlo::terminal
