// The paths a terminal pastes for files dropped on it, in the forms terminal emulators use.
#include "choosers/dropped_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/text.h"

namespace ravlo::program::choosers {
namespace {

// Each paste is split with "/cwd" as the current directory, and the whole vector is compared, so
// the order and number of paths count as well as their text. In the "other URIs" case two words
// yield nothing, while "file:nothing", which lacks the slashes, is taken as a relative name.
TEST(DroppedFiles, ShellQuotedPathsAndFileUris) {
  struct Case {
    const char* name;
    std::string pasted;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"single quotes, as GNOME Terminal pastes them",
       "'/home/ann/My WADs/a.wad' '/home/ann/b.wad' ",
       {"/home/ann/My WADs/a.wad", "/home/ann/b.wad"}},
      {"backslashes and double quotes",
       "/w/My\\ WADs/c.wad \"/w/it's \\\"d\\\".wad\" '/w/it'\\''s.wad'",
       {"/w/My WADs/c.wad", "/w/it's \"d\".wad", "/w/it's.wad"}},
      {"file URIs, one a line, with percent escapes",
       "file:///w/My%20WADs/e.wad\r\nfile://localhost/w/f%2Ewad\nfile:///w/100%25.wad\n",
       {"/w/My WADs/e.wad", "/w/f.wad", "/w/100%.wad"}},
      {"another machine's file and other URIs are no local files",
       "file://far/w/g.wad https://example.org/h.wad file:nothing",
       {"/cwd/file:nothing"}},
      {"a relative name is taken from the current directory",
       "i.wad sub/j.wad",
       {"/cwd/i.wad", "/cwd/sub/j.wad"}},
      {"an unclosed quote runs to the end", "'/w/k l.wad", {"/w/k l.wad"}},
      {"nothing but blanks and empty quotes", " \t'' \"\"\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dropped_file_paths(c.pasted, "/cwd"), c.paths) << c.name;
  }
}

// The message fits a message box: no line wider than its 76 columns (a long path shows its
// end, counted in characters, not bytes), and no more lines than it shows.
TEST(DroppedFiles, WhatAPasteLeftOutFitsOneMessageBox) {
  EXPECT_EQ(left_out_message({{"/w/a.txt", kNotAWad}, {"/w/b.wad", kFileNotFound}}),
            "Not added:\nNot a WAD file - /w/a.txt\nFile not found - /w/b.wad");
  // The path has 111 characters but 113 bytes, since each é takes two. With the 16 columns of "No
  // empty slot - " it would need 127 columns, so it has to be shortened.
  const std::string long_path = "/w/" + std::string(100, 'x') + "/\u00e9t\u00e9.wad";
  // Seventeen entries and the heading make 18 lines, the most that appear without a summary line.
  std::vector<std::pair<std::string, std::string_view>> many(17, {long_path, kNoEmptySlot});
  const auto lines_of = [](const std::string& text) {
    std::vector<std::u32string> lines;
    // The bound is inclusive so that an empty line after a final newline would be counted too.
    for (std::size_t start = 0, end; start <= text.size(); start = end + 1) {
      end = std::min(text.find('\n', start), text.size());
      lines.push_back(forms::decode_utf8(text.substr(start, end - start)));
    }
    return lines;
  };
  std::vector<std::u32string> lines = lines_of(left_out_message(many));
  ASSERT_EQ(lines.size(), 18u);
  for (const std::u32string& line : lines) EXPECT_LE(line.size(), 76u);
  // 16 columns of reason and three dots leave 57 for the end of the path, which fills the 76
  // exactly.
  EXPECT_EQ(forms::encode_utf8(lines[1]).substr(0, 19), "No empty slot - ...");
  EXPECT_TRUE(forms::encode_utf8(lines[1]).ends_with("xxx/\u00e9t\u00e9.wad"));
  EXPECT_EQ(lines[1].size(), 76u);
  // An eighteenth entry would need a 19th line, so 16 entries stay and the last line counts the
  // other two.
  many.push_back({"/w/c.wad", kMainWad});
  lines = lines_of(left_out_message(many));
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(forms::encode_utf8(lines.back()), "... and 2 more");
}

}  // namespace
}  // namespace ravlo::program::choosers
