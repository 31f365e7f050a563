// Listings, directory changes and drives that are not ready, on real temporary directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/filesystem.h"
#include "tests/dos/temp_tree.h"

namespace ravlo::dos {
namespace {

using Names = std::vector<std::string>;

// Each test gets this tree built afresh, so it may add, remove and relink names freely. The game
// directory holds a case for each rule of a listing: mixed case for the order, dot names and a
// backslash name that stay out, a directory named like a file, and links to a file, to a directory
// and to nothing. The tests compare exact lists from a FileSystem over it, and
// directory_readings() tells whether an answer came from a reading already made.
class Listing : public ::testing::Test {
 protected:
  Listing() {
    tree_.file("game/DOOM.EXE");
    tree_.file("game/doom2.wad");
    tree_.file("game/Alpha.WAD");
    tree_.file("game/beta.wad");
    tree_.file("game/readme");
    tree_.file("game/.hidden.wad");
    tree_.file("game/back\\slash.wad");
    tree_.dir("game/maps.wad");  // a directory never shows among the files
    tree_.dir("game/Zeta");
    tree_.dir("game/alpha");
    tree_.dir("game/.git");
    std::filesystem::create_symlink(tree_.path("game/beta.wad"), tree_.path("game/link.wad"));
    std::filesystem::create_symlink(tree_.path("game/missing"), tree_.path("game/broken.wad"));
    std::filesystem::create_symlink(tree_.path("game/Zeta"), tree_.path("game/zlink"));
  }

  // Each call gives a new FileSystem, so a test's count of readings starts at zero. Only C: is
  // usable: the root of D: is never created and that of E: is a regular file. The current
  // directory is game, so "." and "C:" both mean C:\game.
  FileSystem files() const {
    return FileSystem({{'C', tree_.root(), ""},
                       {'D', tree_.path("no-such-disk"), "FLOPPY"},
                       {'E', tree_.file("a-file-not-a-directory"), ""}},
                      tree_.path("game"));
  }

  testing::TempTree tree_;
};

TEST_F(Listing, FilesMatchThePatternSortedWithoutRegardToCase) {
  const FileSystem fs = files();
  // Four more names end in .wad and must stay out: .hidden.wad, back\slash.wad, the directory
  // maps.wad, and broken.wad, whose target is missing.
  EXPECT_EQ(fs.files("C:\\game", "*.wad"),
            (Names{"Alpha.WAD", "beta.wad", "doom2.wad", "link.wad"}));
  EXPECT_EQ(fs.files(".", "*.*"),
            (Names{"Alpha.WAD", "beta.wad", "DOOM.EXE", "doom2.wad", "link.wad", "readme"}));
  EXPECT_EQ(fs.files("C:\\game\\", "doom.exe"), (Names{"DOOM.EXE"}));
  EXPECT_EQ(fs.files("C:", "*.LMP"), Names{});
}

TEST_F(Listing, SubdirectoriesLeaveOutHiddenOnesAndFollowLinks) {
  const FileSystem fs = files();
  EXPECT_EQ(fs.subdirectories("C:\\game"), (Names{"alpha", "maps.wad", "Zeta", "zlink"}));
  EXPECT_EQ(fs.subdirectories("C:\\"), (Names{"game"}));
  EXPECT_EQ(fs.subdirectories("C:\\game\\Zeta"), Names{});
}

// names() answers in the directory's own order, which differs between file systems, so its result
// is sorted before it is compared.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Listing, OneReadingServesEveryListOfADirectoryUntilItChanges) {
  const FileSystem fs = files();
  EXPECT_EQ(fs.files("C:\\game", "*.wad"),
            (Names{"Alpha.WAD", "beta.wad", "doom2.wad", "link.wad"}));
  EXPECT_EQ(fs.subdirectories("."), (Names{"alpha", "maps.wad", "Zeta", "zlink"}));
  // Every kind of name, a dangling link too, in the directory's own order.
  EXPECT_EQ(sorted(fs.names("C:\\game", "B*")), (Names{"beta.wad", "broken.wad"}));
  EXPECT_EQ(fs.directory_readings(), 1);

  // A name that comes or goes is seen at the next use.
  tree_.file("game/gamma.wad");
  std::filesystem::remove(tree_.path("game/Alpha.WAD"));
  EXPECT_EQ(fs.files(".", "*.wad"), (Names{"beta.wad", "doom2.wad", "gamma.wad", "link.wad"}));
  EXPECT_EQ(fs.subdirectories("."), (Names{"alpha", "maps.wad", "Zeta", "zlink"}));
  EXPECT_EQ(fs.directory_readings(), 2);

  // Another directory is a reading of its own.
  EXPECT_EQ(fs.subdirectories("C:\\game\\Zeta"), Names{});
  EXPECT_EQ(fs.files("C:\\game", "*.exe"), Names{"DOOM.EXE"});
  // The count goes from 2 to 4 though game did not change: Zeta costs one reading and the return
  // to game another, so game's reading does not outlive the listing of a different directory.
  EXPECT_EQ(fs.directory_readings(), 4);
}

TEST_F(Listing, AFileOfTheProgramsOwnThatComesAndGoesKeepsTheReading) {
  const FileSystem fs = files();
  EXPECT_EQ(fs.files(".", "*.exe"), Names{"DOOM.EXE"});
  {
    // The OwnFile must be held from before the file is made until after it is removed. Adding and
    // removing a name changes the directory, which would otherwise force a new reading.
    const FileSystem::OwnFile own = fs.own_file(".", "184rvls.tmp");
    tree_.file("game/184rvls.tmp", "DOOM.EXE");
    std::filesystem::remove(tree_.path("game/184rvls.tmp"));
  }
  EXPECT_EQ(fs.files(".", "*.exe"), Names{"DOOM.EXE"});
  EXPECT_EQ(fs.directory_readings(), 1);

  // Another file that came meanwhile is seen: the directory is read again.
  {
    const FileSystem::OwnFile own = fs.own_file(".", "184rvls.tmp");
    tree_.file("game/184rvls.tmp");
    tree_.file("game/other.exe");
    std::filesystem::remove(tree_.path("game/184rvls.tmp"));
  }
  EXPECT_EQ(fs.files(".", "*.exe"), (Names{"DOOM.EXE", "other.exe"}));
  EXPECT_EQ(fs.directory_readings(), 2);

  // So is an own file left behind.
  {
    const FileSystem::OwnFile own = fs.own_file(".", "184rvls.tmp");
    tree_.file("game/184rvls.tmp");
  }
  EXPECT_EQ(fs.files(".", "*.tmp"), Names{"184rvls.tmp"});
  EXPECT_EQ(fs.directory_readings(), 3);
}

TEST_F(Listing, TheExpectedPatternsListIsTheReadingsOwnAndEveryOtherIsStillAnswered) {
  std::filesystem::remove(tree_.path("game/link.wad"));  // links make a list of their own
  const FileSystem fs = files();
  // The pattern is announced before the first reading, which the next line causes by asking for
  // something else. All six questions that follow must still cost a single reading.
  fs.expect_file_pattern("*.WAD", false);
  EXPECT_EQ(fs.subdirectories("."), (Names{"alpha", "maps.wad", "Zeta", "zlink"}));
  const auto wads = fs.file_list(".", "*.WAD");
  EXPECT_EQ(*wads, (Names{"Alpha.WAD", "beta.wad", "doom2.wad"}));
  EXPECT_EQ(fs.file_list(".", "*.WAD").get(), wads.get());  // held once, by the reading
  EXPECT_EQ(fs.files(".", "*.EXE"), Names{"DOOM.EXE"});
  EXPECT_EQ(fs.files(".", "*.*"),
            (Names{"Alpha.WAD", "beta.wad", "DOOM.EXE", "doom2.wad", "readme"}));
  EXPECT_EQ(sorted(fs.names(".", "B*")), (Names{"beta.wad", "broken.wad"}));
  EXPECT_EQ(fs.directory_readings(), 1);
}

TEST_F(Listing, ManyFilesInOneDirectory) {
  for (int n = 0; n < 2000; ++n)
    tree_.file("many/F" + std::to_string(n) + (n % 2 ? ".WAD" : ".txt"));
  const Names wads = files().files("C:\\many", "*.wad");
  ASSERT_EQ(wads.size(), 1000u);
  // Plain byte order agrees with the case-blind order here because the names differ only in their
  // digits. F1.WAD comes first, ahead of F10-something names, since a dot sorts before any digit.
  EXPECT_TRUE(std::is_sorted(wads.begin(), wads.end()));
  EXPECT_EQ(wads.front(), "F1.WAD");
}

TEST_F(Listing, DrivesThatCannotBeReadAreNotReady) {
  FileSystem fs = files();
  for (char letter : {'D', 'E', 'Q'}) {
    // The braces matter: they make a string of the two characters, such as "D:". With parentheses
    // the letter would be taken as a count, and 'D' would give 68 colons.
    const std::string drive{letter, ':'};
    EXPECT_THROW(fs.check_ready(letter), DriveNotReady) << drive;
    try {
      fs.subdirectories(drive + "\\");
      ADD_FAILURE() << drive << " was listed";
    } catch (const DriveNotReady& error) {
      EXPECT_EQ(error.letter(), letter);
    } catch (const PathNotFound&) {
      EXPECT_EQ(letter, 'Q');  // a letter outside the table names no drive at all
    }
  }
  EXPECT_THROW(fs.files("D:\\", "*.*"), DriveNotReady);
  EXPECT_THROW(fs.change_directory("D:\\"), DriveNotReady);
  EXPECT_THROW(fs.change_directory("D: [FLOPPY]"), DriveNotReady);
  EXPECT_EQ(fs.current_directory(), "C:\\game");  // a failed change changes nothing
  EXPECT_NO_THROW(fs.check_ready('C'));
}

// The same locked directory fails in two ways: as the root of D: it makes the drive not ready,
// while below the readable root of C: it is a path not found. The mode is restored at the end
// because even the owner cannot remove locked/inner without it; the checks are EXPECTs, so a
// failed one still reaches that step.
TEST_F(Listing, UnreadableDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every directory";
  const std::string locked = tree_.dir("locked");
  tree_.dir("locked/inner");
  ::chmod(locked.c_str(), 0);
  const FileSystem fs({{'C', tree_.root(), ""}, {'D', locked, ""}}, tree_.root());
  EXPECT_THROW(fs.check_ready('D'), DriveNotReady);
  EXPECT_THROW(fs.subdirectories("C:\\locked"), PathNotFound);
  ::chmod(locked.c_str(), 0755);
}

TEST_F(Listing, MissingDirectoryOnAReadyDrive) {
  FileSystem fs = files();
  EXPECT_THROW(fs.subdirectories("C:\\nowhere"), PathNotFound);
  EXPECT_THROW(fs.files("C:\\game\\DOOM.EXE", "*.*"), PathNotFound);
  EXPECT_THROW(fs.change_directory("C:\\nowhere"), PathNotFound);
  EXPECT_THROW(fs.change_directory("C:\\game\\DOOM.EXE"), PathNotFound);
  EXPECT_EQ(fs.current_directory(), "C:\\game");
}

TEST_F(Listing, EachDriveKeepsItsOwnCurrentDirectory) {
  const std::string volume = tree_.dir("volume");
  tree_.dir("volume/demos");
  FileSystem fs({{'C', tree_.root(), ""}, {'D', volume, "VOL"}}, tree_.path("game/alpha"));
  EXPECT_EQ(fs.current_directory(), "C:\\game\\alpha");

  // Without a backslash after the colon the path starts from the current directory of D:, here
  // still its root, and the change also makes D: the current drive. C: remembers game\alpha, which
  // a bare "C:" returns to below.
  fs.change_directory("D:demos");
  EXPECT_EQ(fs.current_drive(), 'D');
  EXPECT_EQ(fs.current_directory(), "D:\\demos");
  EXPECT_EQ(fs.host_current_directory(), tree_.path("volume/demos"));
  EXPECT_EQ(fs.current_directory('C'), "C:\\game\\alpha");

  fs.change_directory("C:");
  EXPECT_EQ(fs.current_directory(), "C:\\game\\alpha");
  fs.change_directory("..\\..");
  EXPECT_EQ(fs.current_directory(), "C:\\");
  EXPECT_EQ(fs.host_current_directory(), tree_.root());
  EXPECT_EQ(fs.absolute("D:"), "D:\\demos");
}

// Writes a table in the mountinfo format: the root file system, then one vfat volume for each
// point. "/mnt/data" alone gives "30 22 8:17 / /mnt/data rw,nosuid - vfat /dev/sdb1 rw". Points go
// in unescaped, so they must hold no blanks.
std::string mount_lines(const std::vector<std::string>& points) {
  std::string text = "22 1 0:21 / / rw,relatime - ext4 /dev/vda rw\n";
  int id = 30;
  for (const std::string& point : points)
    text += std::to_string(id++) + " 22 8:17 / " + point + " rw,nosuid - vfat /dev/sdb1 rw\n";
  return text;
}

TEST_F(Listing, MountedVolumesAreReadWhenFirstNeededAndAgainWhenRefreshed) {
  const std::string table = tree_.path("mountinfo");
  const FileSystem fs({{'C', tree_.root(), ""}}, tree_.root(), table);
  // Nothing asked for a volume yet: the table is read at the first question, as it is then.
  tree_.file("mountinfo", mount_lines({"/media/ann/USB", "/mnt/data"}));
  EXPECT_EQ(fs.drive_text('D'), "D: [USB]");
  EXPECT_EQ(fs.drive_text('E'), "E: [data]");
  EXPECT_EQ(fs.to_dos("/mnt/data/wads"), "E:\\wads");

  // A stick comes, the first volume goes: the one still mounted keeps its letter, and the
  // new one takes the first free letter.
  tree_.file("mountinfo", mount_lines({"/media/ann/STICK", "/mnt/data"}));
  EXPECT_EQ(fs.drives().size(), 3u);  // not read again until refreshed
  fs.refresh_drives();
  std::vector<std::string> shown;
  for (const Drive& drive : fs.drives()) shown.push_back(fs.drive_text(drive.letter));
  EXPECT_EQ(shown, (Names{"C:", "D: [STICK]", "E: [data]"}));
  EXPECT_EQ(fs.to_host("D:\\x"), "/media/ann/STICK/x");

  tree_.file("mountinfo", mount_lines({}));
  fs.refresh_drives();
  EXPECT_EQ(fs.drives().size(), 1u);
  EXPECT_EQ(fs.drive('D'), nullptr);
}

TEST_F(Listing, AVolumeKeepsItsLetterWhileAnotherGoes) {
  const std::string table = tree_.file("mountinfo", mount_lines({"/mnt/a", "/mnt/b"}));
  FileSystem fs({{'C', tree_.root(), ""}}, tree_.root(), table);
  fs.change_directory("C:\\game");
  // This question makes sure the table is read while both volumes are in it. If the shorter table
  // were the first one read, /mnt/b would have no earlier letter to keep.
  ASSERT_EQ(fs.drive_text('E'), "E: [b]");
  tree_.file("mountinfo", mount_lines({"/mnt/b"}));
  fs.refresh_drives();
  EXPECT_EQ(fs.drive('D'), nullptr);
  EXPECT_EQ(fs.drive_text('E'), "E: [b]");
  EXPECT_EQ(fs.current_directory(), "C:\\game");
  EXPECT_EQ(fs.current_directory('C'), "C:\\game");
}

}  // namespace
}  // namespace ravlo::dos
