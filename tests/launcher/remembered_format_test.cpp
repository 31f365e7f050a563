// The file of remembered choices alone: its bytes, which files of earlier runs hold and the
// next run must read and write again unchanged, and the damaged or foreign files it refuses.
#include "launcher/remembered_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ravlo::program {
namespace {

// A file as Ravlo writes it, byte for byte.
constexpr std::string_view kWritten =
    "# Ravlo's choices for one game directory, saved by 'ravlo --remember=duel' when the game "
    "was run.\n"
    "# Each 'control' line is: form, control, what is kept, its value.\n"
    "ravlo-remembered 1\n"
    "directory /home/ann/games/doom 2\n"
    "name duel\n"
    "game DOOM II\n"
    "control OPTION Fast value 1\n"
    "control SKILL Option4 value 1\n"
    "control TURBO turboscroll value 150\n"
    "control RECORD recordtext text NEXT%25RUN\n"
    "control CONFIG Drive1 drive C:\n"
    "control CONFIG Dir1 path C:\\CFG\n"
    "control CONFIG Configfile file MY.CFG\n"
    "control WARP Mapslist item E1M5: Phobos Lab\n"
    "wad ONE.WAD\n"
    "wad C:\\LEVELS\\TWO.WAD\n";

TEST(RememberedText, AWrittenFileReadsBackAndIsWrittenAgainByteForByte) {
  std::string problem;
  const std::optional<Remembered> read =
      parse_remembered(kWritten, "/home/ann/games/doom 2", "duel", problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->game, "DOOM II");
  ASSERT_EQ(read->controls.size(), 8u);
  EXPECT_EQ(read->controls[3], (RememberedControl{"RECORD", "recordtext", "text", "NEXT%RUN"}));
  EXPECT_EQ(read->controls[7].value, "E1M5: Phobos Lab");  // blanks and all, to the line's end
  EXPECT_EQ(read->wads, (std::vector<std::string>{"ONE.WAD", "C:\\LEVELS\\TWO.WAD"}));
  EXPECT_EQ(remembered_text(*read, "/home/ann/games/doom 2", "duel"), kWritten);
  // The default name is written without "=last" in the comment, and read as "last".
  const std::string plain = remembered_text(*read, "/g", "last");
  EXPECT_TRUE(
      plain.starts_with("# Ravlo's choices for one game directory, saved by 'ravlo "
                        "--remember' when"));
  EXPECT_EQ(parse_remembered(plain, "/g", "last", problem), read);
}

// Every value comes back as it went, each on its own line, whatever bytes it holds.
TEST(RememberedText, AnyValueComesBackOnItsOwnLine) {
  const std::vector<std::string> values = {
      "",         "plain",    "two  blanks ",    " leading",    "100%",
      "%41",      "%%",       "tab\there",       "cr\rlf\n",    "\x7f",
      "\x01\x1f", "ANNÄ.WAD", "# not a comment", "E1M1: Hangar"};
  Remembered kept;
  kept.game = "DOOM";
  for (const std::string& value : values) {
    kept.controls.push_back({"RECORD", "recordtext", "text", value});
    kept.wads.push_back(value.empty() ? "X" : value);
  }
  const std::string text = remembered_text(kept, "/g%\n", "last");
  // Two comment lines, the header, directory, name, game, then one line per entry.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(6 + 2 * values.size()));
  // Control characters, DEL and "%" as "%XX", in capitals; every other byte as it is.
  for (const char* line :
       {"directory /g%25%0A\n", "text 100%25\n", "text %2541\n", "text tab%09here\n",
        "text cr%0Dlf%0A\n", "text %7F\n", "text %01%1F\n", "text ANNÄ.WAD\n", "wad %25%25\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  std::string problem;
  const std::optional<Remembered> read = parse_remembered(text, "/g%\n", "last", problem);
  ASSERT_TRUE(read) << problem << "\n" << text;
  EXPECT_EQ(*read, kept);
}

TEST(RememberedText, ForeignOrMalformedFilesAreRefusedWithTheReason) {
  const std::string good = remembered_text(
      {"DOOM", {{"RECORD", "recordtext", "text", "a%b\nc"}}, {"X Y.WAD"}}, "/g", "last");
  struct {
    std::string text;
    std::string problem;  // empty: read
  } const cases[] = {
      {good, ""},
      {"", "is empty"},
      {"# only a comment\n", "is empty"},
      {"hello\n", "is not a file of Ravlo's remembered choices"},
      {"ravlo-remembered 1\ndirectory /elsewhere\nname last\n",
       "belongs to the game directory /elsewhere, not this one"},
      {"ravlo-remembered 1\ndirectory /g\nname other\n",
       "holds the choices named 'other', not these"},
      {"ravlo-remembered 1\nname last\n", "does not say for which directory and name it is"},
      {"ravlo-remembered 1\ndirectory /g\nname last\ngame HERETIC\n",
       "line 4 names no game Ravlo knows"},
      {"ravlo-remembered 1\ndirectory /g\nname last\nwad a%4\n", "line 4 holds a broken %-escape"},
      {"ravlo-remembered 1\ndirectory /g\nname last\ncontrol OPTION Fast\n",
       "line 4 is not 'control FORM CONTROL WHAT VALUE'"},
      {"ravlo-remembered 1\ndirectory /g\nname last\nwad None\n", "line 4 names no WAD"},
      {"ravlo-remembered 1\ndirectory /g\nname last", "line 3 is cut off"},
      {"ravlo-remembered 1\ndirectory /g\nname last\nsomething else\n", "line 4 is not understood"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const std::optional<Remembered> read = parse_remembered(c.text, "/g", "last", problem);
    EXPECT_EQ(read.has_value(), c.problem.empty());
    EXPECT_EQ(problem, c.problem);
  }
  // A value keeps its "%" and control characters through the text, one line each.
  std::string problem;
  const std::optional<Remembered> read = parse_remembered(good, "/g", "last", problem);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->controls[0].value, "a%b\nc");
  EXPECT_NE(good.find("control RECORD recordtext text a%25b%0Ac\n"), std::string::npos);
}

}  // namespace
}  // namespace ravlo::program
