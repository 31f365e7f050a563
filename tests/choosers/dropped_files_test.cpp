// The paths a terminal pastes for files dropped on it, in the forms terminal emulators use.
#include "choosers/dropped_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlo::program::choosers {
namespace {

// A table of pasted strings is run through dropped_file_paths with "/cwd" as the current
// directory, and each result is compared with the paths listed beside it. EXPECT_EQ lets the loop
// go on after a mismatch, so one run reports every failing row.
TEST(DroppedFiles, ShellQuotedPathsAndFileUris) {
  struct Case {
    const char* name;
    std::string pasted;
    // Compared as a whole vector, so order and count matter as well as the text.
    std::vector<std::string> paths;
  };
  // Adjacent quoted pieces join into one path: '/w/it'\''s.wad' gives /w/it's.wad. Without "//"
  // after it, file:nothing counts as a relative name.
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
    // The rows share this one check, so the name tells which failed.
    EXPECT_EQ(dropped_file_paths(c.pasted, "/cwd"), c.paths) << c.name;
  }
}

}  // namespace
}  // namespace ravlo::program::choosers
