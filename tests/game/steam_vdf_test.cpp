// The reader of Steam's libraryfolders.vdf: both forms Steam has written, and damage.
#include "tools/gamedir/steam_vdf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ravlo::gamedir {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test hands VDF text straight to steam_library_folders and compares the returned paths in
// file order, so no Steam installation is needed.
TEST(SteamVdf, TheCurrentFormListsEachLibrarysPath) {
  const char* text = R"("libraryfolders"
{
	"contentstatsid"		"-1234"
	"0"
	{
		"path"		"/home/p/.local/share/Steam"
		"label"		""
		"apps"
		{
			"2280"		"1234"
			"path"		"not a library"
		}
	}
	"1"	{ "PATH" "/mnt/games/Steam Library" }
}
)";
  // The path inside apps sits a level too deep to count, while the upper-case PATH of block 1 is
  // taken: depth matters, case does not.
  EXPECT_THAT(steam_library_folders(text),
              ElementsAre("/home/p/.local/share/Steam", "/mnt/games/Steam Library"));
}

TEST(SteamVdf, TheOlderFormGivesThePathAsTheNumberedValue) {
  const char* text = R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1600000000"
	"ContentStatsID"		"-1"
	"1"		"/media/disk/SteamLibrary"
	"2"		"D:\\Games\\Steam \"two\""
}
)";
  // The raw string holds the escapes as a file would: a doubled backslash comes back as one, and
  // \" as a plain quote.
  EXPECT_THAT(steam_library_folders(text),
              ElementsAre("/media/disk/SteamLibrary", "D:\\Games\\Steam \"two\""));
}

TEST(SteamVdf, CommentsUnquotedWordsAndOtherBlocksAreNoLibraries) {
  const char* text = R"(// written by Steam
libraryfolders { 0 { path /plain // a comment
 } }
"other" { "0" { "path" "/not/a/library" } })";
  EXPECT_THAT(steam_library_folders(text), ElementsAre("/plain"));
}

TEST(SteamVdf, DamageKeepsWhatCameBefore) {
  EXPECT_THAT(steam_library_folders(R"("libraryfolders" { "0" { "path" "/a" } "1" { "path")"),
              ElementsAre("/a"));
  // The text ends inside the quoted value, and what was read up to there still counts.
  EXPECT_THAT(steam_library_folders(R"("libraryfolders" { "0" { "path" "/a)"), ElementsAre("/a"));
  EXPECT_THAT(steam_library_folders("}}}{{{"), IsEmpty());
  EXPECT_THAT(steam_library_folders(""), IsEmpty());
  // Nesting this deep must return an empty list, not exhaust the stack.
  EXPECT_THAT(steam_library_folders(std::string(100000, '{')), IsEmpty());
}

}  // namespace
}  // namespace ravlo::gamedir
