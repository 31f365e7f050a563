// The terminal's replies to the colour questions: recognised whenever they come, never
// taken as keys, and what they say about direct colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/colour_probe.h"
#include "platform/terminal/input_decoder.h"
#include "tests/terminal/event_text.h"

namespace ravlo::terminal {
namespace {

using Reply = InputDecoder::Reply;

std::string reply_text(const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::kPrimaryAttributes:
      return "DA1 " + reply.parameters;
    case Reply::Kind::kSecondaryAttributes:
      return "DA2 " + reply.parameters;
    case Reply::Kind::kSetting:
      return std::string(reply.known ? "setting " : "refused ") + reply.parameters;
  }
  return "?";
}

struct Decoded {
  std::vector<std::string> events;
  std::vector<std::string> replies;
};

// A pause between reads long enough for the back end to give up waiting for the rest of
// what the decoder holds.
const std::string kPause;

// Feeds the pieces one at a time, as reads with a short pause before each (within the time
// the back end waits for the rest of what is held), and with a long one where they say so.
// `expecting`: an answer to a question is on its way.
Decoded decode(const std::vector<std::string>& pieces, bool expecting = false) {
  InputDecoder decoder;
  decoder.expect_replies(expecting);
  Decoded out;
  for (const std::string& piece : pieces) {
    decoder.pause();
    if (!piece.empty()) {
      decoder.feed(piece);
    } else if (decoder.pending() != InputDecoder::Pending::kNone) {
      decoder.flush();
    }
  }
  if (decoder.pending() != InputDecoder::Pending::kNone) decoder.flush();
  while (auto e = decoder.next()) out.events.push_back(event_text(*e));
  while (auto r = decoder.next_reply()) out.replies.push_back(reply_text(*r));
  return out;
}

TEST(TerminalReplies, AreRecognisedAndNeverInput) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> events;
    std::vector<std::string> replies;
  };
  const std::string xterm_report = "\x1bP1$r0;38:2::1:2:3m\x1b\\";
  const Case cases[] = {
      {"primary and secondary device attributes",
       {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1b[>41;379;0c"},
       {},
       {"DA1 64;1;2;6;9;15;16;17;18;21;22;28", "DA2 41;379;0"}},
      {"a setting report, and a refused one",
       {xterm_report + "\x1bP0$r\x1b\\"},
       {},
       {"setting 0;38:2::1:2:3m", "refused "}},
      {"among keys",
       {"a" + xterm_report + "b\x1b[A"},
       {"'a'", "'b'", "Up"},
       {"setting 0;38:2::1:2:3m"}},
      {"split anywhere",
       {"x", "\x1bP", "1$", "r0;38:2", "::1:2", ":3m\x1b", "\\y"},
       {"'x'", "'y'"},
       {"setting 0;38:2::1:2:3m"}},
      {"its rest in pieces, each within the time a slow link needs",
       {"\x1bP1$r0;38:2", "::1:2", ":3m\x1b", "\\"},
       {},
       {"setting 0;38:2::1:2:3m"}},
      // A reply right after a lone Escape (in the same read, or before the Escape's wait
      // is over) is a reply, and the Escape stays a key.
      {"right after Escape", {"\x1b\x1b[>84;0;0c"}, {"Escape"}, {"DA2 84;0;0"}},
      {"right after Escape, in its own read", {"\x1b", "\x1b[?64;1c"}, {"Escape"}, {"DA1 64;1"}},
      {"a setting report right after Escape",
       {"\x1b" + xterm_report},
       {"Escape"},
       {"setting 0;38:2::1:2:3m"}},
      // A reply that comes while a paste is on its way is no part of the text.
      {"inside a paste",
       {"\x1b[200~ab\x1b[>41;379;0", "ccd" + xterm_report + "e\x1b[?64;1cf\x1b[201~"},
       {"paste 'abcdef'"},
       {"DA2 41;379;0", "setting 0;38:2::1:2:3m", "DA1 64;1"}},
      {"a paste's look-alikes of a reply stay text",
       {"\x1b[200~\x1b[?x;c \x1bP2$rm\x1b\\ \x1b[>1;2\rc\x1b[201~"},
       {"paste '\x1b[?x;c \x1bP2$rm\x1b\\ \x1b[>1;2\rc'"},
       {}},
      // Cut off by a key that no report holds: the report is dropped, the key is a key.
      {"cut off by Enter", {"\x1bP1$r0;38:2", "\r"}, {"Enter"}, {}},
      {"cut off by an arrow", {"\x1bP1$r0;3", "\x1b[B"}, {"Down"}, {}},
      {"cut off by a cancel", {"\x1bP1$r0;3\x18z"}, {"'z'"}, {}},
      {"a report that is not one, in one read", {"\x1b[?1036;2$y\x1b[>1;2x"}, {}, {}},
      {"far too long", {"\x1bP1$r" + std::string(300, '1') + "m\x1b\\q"}, {"'q'"}, {}},
      // ESC P is also Alt+Shift+P: given as soon as nothing of a report can follow.
      {"Alt+P alone", {"\x1bP", kPause}, {"Alt+'P'"}, {}},
      {"Alt+P, a one, a pause and a letter",
       {"\x1bP1", kPause, "x"},
       {"Alt+'P'", "'1'", "'x'"},
       {}},
      {"Alt+P and a letter", {"\x1bPx"}, {"Alt+'P'", "'x'"}, {}},
      {"Alt+P, a one and a letter", {"\x1bP1x"}, {"Alt+'P'", "'1'", "'x'"}, {}},
      {"Alt+P then an arrow", {"\x1bP\x1b[A"}, {"Alt+'P'", "Up"}, {}},
  };
  for (const Case& c : cases) {
    const Decoded got = decode(c.pieces);
    EXPECT_EQ(got.events, c.events) << c.name;
    EXPECT_EQ(got.replies, c.replies) << c.name;
  }
}

// Replies split by a slow link, typed into a text box between "ab" and "cd": while an
// answer is due, a reply in pieces is a reply; one cut off gives back, once the pieces stop
// or something that cannot continue it comes, what was typed meanwhile, in order.
TEST(TerminalReplies, SplitBySlowLinkAreRepliesAndCutOnesGiveTheirKeysBack) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> events;
    std::vector<std::string> replies;
  };
  std::vector<std::string> byte_by_byte = {"a", "b"};
  for (const char c : std::string("\x1b[?64;1;2;6;22c")) byte_by_byte.emplace_back(1, c);
  byte_by_byte.insert(byte_by_byte.end(), {"c", "d"});
  const std::vector<std::string> typed = {"'a'", "'b'", "'c'", "'d'"};
  const Case cases[] = {
      {"its ESC alone, then the rest",
       {"ab", "\x1b", "[?64;1;2;6;22c", "cd"},
       typed,
       {"DA1 64;1;2;6;22"}},
      {"ESC [ > 41 ;, then the rest", {"ab", "\x1b[>41;", "371;0c", "cd"}, typed, {"DA2 41;371;0"}},
      {"a byte at a time", byte_by_byte, typed, {"DA1 64;1;2;6;22"}},
      {"a setting report cut off, and six keys",
       {"ab", "\x1bP1$r0;38", "c", "d", "e", "f", "g", "h"},
       {"'a'", "'b'", "'c'", "'d'", "'e'", "'f'", "'g'", "'h'"},
       {}},
      {"a setting report cut off, and keys that could go on with it, until the wait ends",
       {"ab", "\x1bP1$r0;38", "1", ";", kPause, "cd"},
       {"'a'", "'b'", "'1'", "';'", "'c'", "'d'"},
       {}},
      {"attributes cut off, and Enter",
       {"ab", "\x1b[>41;", "\r", "cd"},
       {"'a'", "'b'", "Enter", "'c'", "'d'"},
       {}},
      {"attributes cut off, and another reply",
       {"ab", "\x1b[>41;3", "\x1b[?64c", "cd"},
       typed,
       {"DA1 64"}},
      {"attributes cut off at the end of the wait",
       {"ab", "\x1b[>41;", "7", kPause, "cd"},
       {"'a'", "'b'", "'7'", "'c'", "'d'"},
       {}},
  };
  for (const Case& c : cases) {
    const Decoded got = decode(c.pieces, true);
    EXPECT_EQ(got.events, c.events) << c.name;
    EXPECT_EQ(got.replies, c.replies) << c.name;
  }
}

// While an answer is due a lone Escape waits as long as a reply's rest would; once it has
// waited in vain it is the Escape key, and no answer is awaited any more. Without one due,
// it waits only for an Alt+key.
TEST(TerminalReplies, AnEscapeWaitsForAnAwaitedReplyOnce) {
  InputDecoder decoder;
  decoder.expect_replies(true);
  decoder.feed("\x1b");
  EXPECT_EQ(decoder.pending(), InputDecoder::Pending::kReply);
  decoder.flush();
  EXPECT_FALSE(decoder.expecting_replies());
  decoder.feed("\x1b");
  EXPECT_EQ(decoder.pending(), InputDecoder::Pending::kEscape);
  decoder.flush();
  std::vector<std::string> events;
  while (auto e = decoder.next()) events.push_back(event_text(*e));
  EXPECT_EQ(events, (std::vector<std::string>{"Escape", "Escape"}));
}

Reply reply(Reply::Kind kind, std::string parameters, bool known = true) {
  Reply r;
  r.kind = kind;
  r.known = known;
  r.parameters = std::move(parameters);
  return r;
}

TEST(DirectColourProbe, AsksTheSettingOnlyOfATerminalThatSaysWhoItIs) {
  using Kind = Reply::Kind;
  using Outcome = DirectColourProbe::Outcome;
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    bool asks_setting;
    Outcome outcome;
  };
  const Case cases[] = {
      {"xterm: a report with the colour set",
       {reply(Kind::kSecondaryAttributes, "41;379;0"), reply(Kind::kPrimaryAttributes, "64;1"),
        reply(Kind::kSetting, "0;38:2::1:2:3m"), reply(Kind::kPrimaryAttributes, "64;1")},
       true,
       Outcome::kDirect},
      {"tmux, which does not report settings",
       {reply(Kind::kSecondaryAttributes, "84;0;0"), reply(Kind::kPrimaryAttributes, "1;2")},
       false,
       Outcome::kDirect},
      {"rxvt-unicode: no report at all",
       {reply(Kind::kSecondaryAttributes, "85;95;0"), reply(Kind::kPrimaryAttributes, "1;2"),
        reply(Kind::kPrimaryAttributes, "1;2")},
       true,
       Outcome::kNotDirect},
      {"a terminal that maps the colour to its table",
       {reply(Kind::kSecondaryAttributes, "1;2;0"), reply(Kind::kPrimaryAttributes, "62"),
        reply(Kind::kSetting, "0;38;5;16m"), reply(Kind::kPrimaryAttributes, "62")},
       true,
       Outcome::kNotDirect},
      {"the Linux console: primary attributes only, never asked about a setting",
       {reply(Kind::kPrimaryAttributes, "6")},
       false,
       Outcome::kNotDirect},
  };
  for (const Case& c : cases) {
    DirectColourProbe probe;
    bool asked_setting = false;
    std::string ask;
    for (const Reply& r : c.replies) {
      probe.take(r, ask);
      if (!ask.empty()) {
        EXPECT_EQ(ask, DirectColourProbe::setting_question()) << c.name;
        asked_setting = true;
      }
    }
    EXPECT_EQ(asked_setting, c.asks_setting) << c.name;
    EXPECT_EQ(probe.outcome(), c.outcome) << c.name;
  }
}

TEST(DirectColourProbe, ReadsTheColourInEveryNotation) {
  const struct {
    const char* report;
    bool kept;
  } cases[] = {
      {"0;38:2::1:2:3m", true},  {"38:2:1:2:3m", true},   {"0;38;2;1;2;3m", true},
      {"1;38:2:0:1:2:3m", true}, {"0;38;5;16m", false},   {"0m", false},
      {"0;38:2::1:2:4m", false}, {"48:2::1:2:3m", false}, {"", false},
      {"38:2::1:2m", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectColourProbe::keeps_the_colour(c.report), c.kept) << c.report;
  }
}

}  // namespace
}  // namespace ravlo::terminal
