// Drive letters and backslash paths over host paths, wildcards, quoting and command parsing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/command_line.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/interpreter.h"
#include "platform/dos/quoting.h"
#include "tests/dos/temp_tree.h"

namespace ravlo::dos {
namespace {

// The host's own layout: the root as C:, two mounted volumes. Nothing here touches the disk.
FileSystem host_like(const std::string& current = "/home/ann/doom") {
  // The lower-case 'd' and the slash after USB are deliberate: the tests expect the letter D and a
  // root without the slash. D: and E: lie inside C:, whose root is "/", so a host path can fall
  // under two drives and the deeper root must win.
  return FileSystem({{'C', "/", ""}, {'d', "/media/ann/USB/", "USB"}, {'E', "/mnt/data", ""}},
                    current);
}

// A bare "C:" is the drive's current directory while "C:\" is its root. From /home/ann/doom,
// "C:..\..\..\.." climbs three levels to "/" and the fourth ".." has no effect. A letter outside
// the table, or a null character inside the path, gives no host path.
TEST(DosPaths, DosToHost) {
  const FileSystem files = host_like();
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"C:\\", "/"},
      {"C:", "/home/ann/doom"},
      {"c:\\home\\ann", "/home/ann"},
      {"C:\\home\\ann\\", "/home/ann"},
      {"C:\\WADS\\Doom2.wad", "/WADS/Doom2.wad"},
      {"C:\\a/b", "/a/b"},
      {"C:\\..\\..", "/"},
      {"\\etc", "/etc"},
      {"doom2.wad", "/home/ann/doom/doom2.wad"},
      {"..\\wads\\.\\x.wad", "/home/ann/wads/x.wad"},
      {"C:..\\..\\..\\..", "/"},
      {"D:\\", "/media/ann/USB"},
      {"d:maps\\e1.wad", "/media/ann/USB/maps/e1.wad"},
      {"D:", "/media/ann/USB"},
      {"D: [USB]", "/media/ann/USB"},
      {"E:\\x\\", "/mnt/data/x"},
      {"My Games\\a b.wad", "/home/ann/doom/My Games/a b.wad"},
      {"Z:\\x", std::nullopt},
      {"F:", std::nullopt},
      {std::string("C:\\a\0b", 6), std::nullopt},
  };
  for (const auto& [dos, host] : cases) EXPECT_EQ(files.to_host(dos), host) << dos;
}

TEST(DosPaths, HostToDos) {
  // Host paths are tidied as text before a drive is chosen: doubled slashes, "." and ".." go, so
  // /mnt/data/x/../y becomes E:\y. A relative path is refused, not joined to the current
  // directory.
  const FileSystem files = host_like();
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/", "C:\\"},
      {"/home/ann/doom", "C:\\home\\ann\\doom"},
      {"/home/ann/doom/", "C:\\home\\ann\\doom"},
      {"//home//ann/./doom/../Doom", "C:\\home\\ann\\Doom"},
      {"/media/ann/USB", "D:\\"},
      {"/media/ann/USB/maps", "D:\\maps"},
      {"/media/ann/USBSTICK", "C:\\media\\ann\\USBSTICK"},  // a prefix, not a subdirectory
      {"/mnt/data/x/../y", "E:\\y"},
      {"relative/path", std::nullopt},
      {"", std::nullopt},
      {"/home/a\\b", std::nullopt},  // cannot be written with backslashes
  };
  for (const auto& [host, dos] : cases) EXPECT_EQ(files.to_dos(host), dos) << host;

  // A table without the host root: paths outside every drive have no DOS name.
  const FileSystem test_table({{'C', "/tmp/t", ""}}, "/tmp/t");
  EXPECT_EQ(test_table.to_dos("/tmp/t/wads"), "C:\\wads");
  EXPECT_EQ(test_table.to_dos("/etc"), std::nullopt);
  // "/tmp/tx" begins with the characters of the root "/tmp/t" but is not below it, and here no
  // wider drive can take it as C: takes USBSTICK above.
  EXPECT_EQ(test_table.to_dos("/tmp/tx"), std::nullopt);
  EXPECT_EQ(test_table.to_host("C:\\..\\etc"), "/tmp/t/etc");  // ".." stops at the drive root
}

TEST(DosPaths, CurrentDirectoryAndDriveTexts) {
  const FileSystem files = host_like();
  EXPECT_EQ(files.current_drive(), 'C');
  EXPECT_EQ(files.current_directory(), "C:\\home\\ann\\doom");
  EXPECT_EQ(files.current_directory('d'), "D:\\");
  EXPECT_EQ(files.host_current_directory(), "/home/ann/doom");
  EXPECT_EQ(files.drive_text('C'), "C:");
  EXPECT_EQ(files.drive_text('d'), "D: [USB]");
  EXPECT_EQ(files.absolute("D: [USB]"), "D:\\");
  EXPECT_EQ(files.absolute("c:"), "C:\\home\\ann\\doom");
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(files.drive('d'), nullptr);
  EXPECT_EQ(files.drive('D')->host_root, "/media/ann/USB");
  EXPECT_EQ(files.drive('Q'), nullptr);

  EXPECT_EQ(host_like("/").current_directory(), "C:\\");
  // The starting path lies below the roots of both C: and D:. The deeper one decides the current
  // drive, and C: is left at its own root, so "C:x.wad" is C:\x.wad.
  const FileSystem on_volume = host_like("/media/ann/USB/maps");
  EXPECT_EQ(on_volume.current_drive(), 'D');
  EXPECT_EQ(on_volume.current_directory(), "D:\\maps");
  EXPECT_EQ(on_volume.current_directory('C'), "C:\\");
  EXPECT_EQ(on_volume.absolute("x.wad"), "D:\\maps\\x.wad");
  EXPECT_EQ(on_volume.absolute("C:x.wad"), "C:\\x.wad");
}

// The nearest directory still there: the path itself, else the first one above it, up to the
// drive's root; nothing on a drive whose root is gone or that is not in the table.
TEST(DosPaths, NearestDirectoryStillThere) {
  testing::TempTree tree;
  tree.dir("c/GAME/MAPS");
  tree.file("c/GAME/file.wad");
  const FileSystem files({{'C', tree.path("c"), ""}, {'D', tree.path("gone"), "USB"}},
                         tree.path("c/GAME"));
  // For C:\GAME\MAPS\E1\DEEP the search drops DEEP, then E1, and stops at MAPS. D:\MAPS climbs as
  // far as the drive's root, finds that missing too, and gives nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"C:\\GAME\\MAPS", "C:\\GAME\\MAPS"},
      {"C:\\GAME\\MAPS\\E1\\DEEP", "C:\\GAME\\MAPS"},
      {"C:\\GAME\\file.wad\\below", "C:\\GAME"},  // a file is no directory
      {"C:\\NOWHERE", "C:\\"},
      {"C:", "C:\\GAME"},
      {"D: [USB]", std::nullopt},
      {"D:\\MAPS", std::nullopt},
      {"Q:\\", std::nullopt},
  };
  for (const auto& [path, nearest] : cases)
    EXPECT_EQ(files.nearest_directory(path), nearest) << path;
}

// A current directory the DOS view cannot name is the first drive's root, and says why.
TEST(DosPaths, CurrentDirectoryThatHasNoDosPath) {
  EXPECT_EQ(host_like().current_directory_problem(), "");
  const FileSystem backslash = host_like("/home/ann/my\\doom");
  EXPECT_EQ(backslash.current_directory(), "C:\\");
  EXPECT_EQ(backslash.current_directory_problem(),
            "its path holds a backslash, which no DOS path can hold");

  // Deleted before the program starts: the host has no path for it at all.
  std::string scratch = (std::filesystem::temp_directory_path() / "ravlo-deleted-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  // The current directory belongs to the whole process, so a descriptor of the old one is kept to
  // return by once the scratch directory is gone.
  const int started_in = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(started_in, 0);
  ASSERT_EQ(::chdir(scratch.c_str()), 0);
  ASSERT_EQ(::rmdir(scratch.c_str()), 0);
  // This must run between rmdir and fchdir, the only time the process stands in a deleted
  // directory. The checks come after the return, so the answers have to rest on what was found
  // here.
  const FileSystem deleted = FileSystem::from_host();
  ASSERT_EQ(::fchdir(started_in), 0);
  ::close(started_in);
  EXPECT_EQ(deleted.current_directory(), "C:\\");
  EXPECT_EQ(deleted.current_directory_problem(), "it has been deleted");
}

TEST(DosPaths, TranslationRoundTrips) {
  const FileSystem files = host_like();
  for (const char* dos : {"C:\\", "C:\\home", "D:\\", "D:\\a\\b c\\d.wad", "E:\\x", "rel\\x"}) {
    const std::optional<std::string> host = files.to_host(dos);
    ASSERT_TRUE(host) << dos;
    // The comparison is with absolute(dos), not dos itself, because a relative path comes back in
    // full: "rel\x" returns as C:\home\ann\doom\rel\x.
    EXPECT_EQ(files.to_dos(*host), files.absolute(dos)) << dos;
  }
}

TEST(Wildcards, MatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // "?" takes exactly one character, so DOOM?.WAD refuses both DOOM.WAD and DOOM22.WAD, while "*"
  // may take none. "*.*" also takes names without a dot and names starting with one: leaving out
  // hidden names is the listing's work, not the matcher's.
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", "doom2.wad", true},
      {"*.*", ".profile", true},
      {"*.WAD", "doom2.wad", true},
      {"*.wad", "DOOM2.WAD", true},
      {"*.WAD", "doom2.wadx", false},
      {"*.WAD", "wad", false},
      {"DOOM?.WAD", "DOOM2.WAD", true},
      {"DOOM?.WAD", "DOOM.WAD", false},
      {"DOOM?.WAD", "DOOM22.WAD", false},
      {"?", "", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"DOOM.EXE", "doom.exe", true},
      {"DOOM.EXE", "DOOM.EXE.bak", false},
      {"DOOM.*", "DOOM", true},  // a name without a dot has an empty extension
      {"DOOM.*", "DOOMS", false},
      {"*.", "README", true},
      {"*.", "a.b", false},
      {"*a*b*c", "xAyBzC", true},
      {"*a*b*c", "xAyBz", false},
      {"184rvls.tmp", "184RVLS.TMP", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(Quoting, NamesOnTheCommandLine) {
  // A name comes back unchanged, in quotes, or not at all when it holds a double quote or a
  // control character. U+009B and U+00A0 share the first byte C2, so only the second tells the
  // refused one from the allowed one. The "csi" literal is split in two because the hex escape
  // would otherwise take the following 2 as another digit.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"DOOM.WAD", "DOOM.WAD"},
      {"C:\\WADS\\e1m1.wad", "C:\\WADS\\e1m1.wad"},
      {"a;b&c%d", "a;b&c%d"},  // not special to the interpreter: unchanged
      {"caf\xc3\xa9.wad", "caf\xc3\xa9.wad"},
      {"my wad.wad", "\"my wad.wad\""},
      {"C:\\My Games\\x.wad", "\"C:\\My Games\\x.wad\""},
      {"a\tb", "\"a\tb\""},
      {"a<b", "\"a<b\""},
      {"a>b", "\"a>b\""},
      {"a|b", "\"a|b\""},
      {"a\"b", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\x1b[2Jb", std::nullopt},
      {"a\x7f", std::nullopt},
      {"csi\xc2\x9b"
       "2J.wad",
       std::nullopt},                            // U+009B, a C1 control, in UTF-8
      {"nbsp\xc2\xa0.wad", "nbsp\xc2\xa0.wad"},  // U+00A0 is a character like any other
  };
  for (const auto& [name, word] : cases) EXPECT_EQ(command_word(name), word) << name;

  // Whatever is quoted comes back from the interpreter's parser as the one name.
  for (const char* name : {"my wad.wad", "a>b", "x | y < z", "t\tab"}) {
    const std::optional<std::string> word = command_word(name);
    ASSERT_TRUE(word);
    // The words on either side show that the quotes close where they should: "my wad.wad" must
    // come back as one word between -FILE and -FAST, four words in all.
    EXPECT_EQ(split_command("DOOM -FILE " + *word + " -FAST"),
              (std::vector<std::string>{"DOOM", "-FILE", name, "-FAST"}));
  }
}

TEST(CommandParsing, SplitsAtBlanksAndKeepsQuotedWords) {
  using Words = std::vector<std::string>;
  // Quotes may open in the middle of a word and are dropped, so a"b c"d is the one word "ab cd".
  // An empty pair still makes an empty word, and an unclosed quote runs to the end with its blanks
  // kept.
  const std::vector<std::pair<std::string, Words>> cases = {
      {"", {}},
      {"   \t ", {}},
      {"DOOM  -WARP 2 5 -SKILL 4 -DEVPARM ",
       {"DOOM", "-WARP", "2", "5", "-SKILL", "4", "-DEVPARM"}},
      {"a\tb", {"a", "b"}},
      {"\"my wad.wad\" x", {"my wad.wad", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\" x", {"", "x"}},
      {"\"unterminated  blank", {"unterminated  blank"}},
      {"dir x /b > f", {"dir", "x", "/b", ">", "f"}},  // no operators at this level
  };
  for (const auto& [command, words] : cases) EXPECT_EQ(split_command(command), words) << command;
}

TEST(CommandParsing, OperatorsOutsideQuotes) {
  using detail::Token;
  using K = Token::Kind;
  // An operator needs no blanks around it and ends the word before it, so "dir x>f" gives four
  // tokens. ">>" must be taken whole as one append, not as two outputs. Operator tokens carry
  // empty text.
  const std::vector<std::pair<std::string, std::vector<Token>>> cases = {
      {"dir DOOM.EXE /b > 184rvls.tmp",
       {{K::kWord, "dir"},
        {K::kWord, "DOOM.EXE"},
        {K::kWord, "/b"},
        {K::kOutput, ""},
        {K::kWord, "184rvls.tmp"}}},
      {"dir x>f", {{K::kWord, "dir"}, {K::kWord, "x"}, {K::kOutput, ""}, {K::kWord, "f"}}},
      {"a>>f<g|h",
       {{K::kWord, "a"},
        {K::kAppend, ""},
        {K::kWord, "f"},
        {K::kInput, ""},
        {K::kWord, "g"},
        {K::kPipe, ""},
        {K::kWord, "h"}}},
      {"x \"a>b|c<d\"", {{K::kWord, "x"}, {K::kWord, "a>b|c<d"}}},
  };
  for (const auto& [command, tokens] : cases)
    EXPECT_EQ(detail::tokenize(command), tokens) << command;
}

TEST(HostTables, VolumesFromMountTable) {
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "30 22 0:5 / /proc rw - proc proc rw\n"
      "40 22 8:17 / /media/ann/MY\\040GAMES rw - vfat /dev/sdb1 rw\n"
      "41 22 8:33 / /run/media/bob/DOOMDISK rw - ext4 /dev/sdc1 rw\n"
      "42 22 8:49 / /mnt/data rw - ext4 /dev/sdd1 rw\n"
      "43 22 8:50 / /mnt rw - ext4 /dev/sdd2 rw\n"
      "44 22 8:51 / /mnt/a/b/deep rw - ext4 /dev/sdd3 rw\n"
      "45 22 8:52 / /media/cdrom rw - iso9660 /dev/sr0 ro\n"
      "46 22 8:53 / /media/odd\\134name rw - vfat /dev/sde1 rw\n"
      "47 22 8:49 / /mnt/data rw - ext4 /dev/sdd1 rw\n"
      "malformed\n";
  // Kept are mount points one level below /media or /mnt, or one deeper under a user's name; \040
  // is decoded to a blank. Left out are /, /proc, /mnt itself, the deeper /mnt/a/b/deep, the name
  // with an escaped backslash (\134), the repeated /mnt/data and the malformed line. The result is
  // in path order, not table order.
  EXPECT_EQ(detail::volume_mount_points(mountinfo),
            (std::vector<std::string>{"/media/ann/MY GAMES", "/media/cdrom", "/mnt/data",
                                      "/run/media/bob/DOOMDISK"}));
  EXPECT_TRUE(detail::volume_mount_points("").empty());
}

TEST(HostTables, HostFileSystemStartsAtTheRoot) {
  // This reads the real machine, so the checks name no volume and rely only on C: being first,
  // with the host's root.
  const FileSystem files = FileSystem::from_host();
  ASSERT_FALSE(files.drives().empty());
  EXPECT_EQ(files.drives().front().letter, 'C');
  EXPECT_EQ(files.drives().front().host_root, "/");
  EXPECT_EQ(files.to_host(files.current_directory()), files.host_current_directory());
}

}  // namespace
}  // namespace ravlo::dos
