// Hostile names and trees on the drives: every name is shown without a raw control byte, and
// reaches the command line quoted, refused or unchanged; huge, deep and looping trees keep the
// dialogs working; a listing name that is taken is never written through.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/reliability/reliability_session.h"

namespace ravlo::reliability_test {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// kWithDirectory: the bare name would be read as something else, so it goes with its path.
enum class Passes { kUnchanged, kQuoted, kRefused, kWithDirectory };

struct HostileName {
  const char* what;
  std::string name;
  std::string shown;  // what the screen shows of it
  Passes passes;
};

const HostileName kNames[] = {
    {"blank", "two words.wad", "two words.wad", Passes::kQuoted},
    {"tab", "tab\there.wad", "tab?here.wad", Passes::kQuoted},
    {"pipe", "a|b.wad", "a|b.wad", Passes::kQuoted},
    {"redirection out", "a>b.wad", "a>b.wad", Passes::kQuoted},
    {"redirection in", "a<b.wad", "a<b.wad", Passes::kQuoted},
    {"semicolon", "a;b.wad", "a;b.wad", Passes::kUnchanged},
    {"ampersand and percent", "a&%PATH%.wad", "a&%PATH%.wad", Passes::kUnchanged},
    {"single quote", "it's.wad", "it's.wad", Passes::kUnchanged},
    {"double quote", "say\"hi.wad", "say\"hi.wad", Passes::kRefused},
    {"escape sequence", "x\x1b[2J.wad", "x?[2J.wad", Passes::kRefused},
    {"title sequence", "t\x1b]0;pwned\x07.wad", "t?]0;pwned?.wad", Passes::kRefused},
    {"new line", "line\nbreak.wad", "line?break.wad", Passes::kRefused},
    {"carriage return", "cr\rx.wad", "cr?x.wad", Passes::kRefused},
    {"delete", "del\x7f.wad", "del?.wad", Passes::kRefused},
    {"C1 control in UTF-8",
     "csi\xc2\x9b"
     "2J.wad",
     "csi?2J.wad", Passes::kRefused},
    {"not UTF-8", "bad\xff\xfe.wad", "bad??.wad", Passes::kUnchanged},
    {"cut UTF-8", "cut\xc3.wad", "cut?.wad", Passes::kUnchanged},
    {"UTF-8", "caf\xc3\xa9.wad", "caf\xc3\xa9.wad", Passes::kUnchanged},
    {"drive path", "c:evil.wad", "c:evil.wad", Passes::kWithDirectory},
    {"switch", "-warp.wad", "-warp.wad", Passes::kWithDirectory},
    {"response file", "@args.wad", "@args.wad", Passes::kWithDirectory},
};

void PrintTo(const HostileName& c, std::ostream* out) { *out << c.what; }

class HostileWadName : public ::testing::TestWithParam<HostileName> {};

// The name in the current directory, added in the WAD dialog and run.
TEST_P(HostileWadName, IsShownSafelyAndPassedAsTheRulesSay) {
  const HostileName& c = GetParam();
  Drives drives;
  drives.c.file("GAME/" + c.name, "PWAD");
  testing::Ui ui(drives.options());
  start_doom(ui, drives.game());
  open_addfile(ui);
  forms::Form& addfile = ui.form("ADDFILE");
  EXPECT_EQ(unsafe_cell(ui), "");
  EXPECT_TRUE(ui.shows(c.shown)) << ui.screen_text();

  select_file(ui, addfile["File1"], c.name);
  ui.alt('c');  // "&C->"
  EXPECT_EQ(unsafe_cell(ui), "");
  if (c.passes == Passes::kRefused) {
    EXPECT_TRUE(ui.shows("This name cannot be passed to the game.")) << ui.screen_text();
    ui.key(Key::kEnter);
    EXPECT_EQ(addfile["Label3"].caption(), "None");
  } else {
    const std::string slot = c.passes == Passes::kWithDirectory ? "C:\\GAME\\" + c.name : c.name;
    EXPECT_EQ(addfile["Label3"].caption(), slot);
    EXPECT_TRUE(ui.shows(c.passes == Passes::kWithDirectory ? "C:\\GAME\\" : c.shown))
        << ui.screen_text();
  }
  ui.alt('f');  // "&Finished"
  const std::string word = c.passes == Passes::kQuoted          ? "\"" + c.name + "\""
                           : c.passes == Passes::kWithDirectory ? "C:\\GAME\\" + c.name
                                                                : c.name;
  const std::string files = c.passes == Passes::kRefused ? "" : "-FILE " + word + " ";
  EXPECT_EQ(run_game(ui), "DOOM " + files + "-DEVPARM ");
  EXPECT_EQ(read_file(drives.game() + "/" + c.name), "PWAD");
}

INSTANTIATE_TEST_SUITE_P(Names, HostileWadName, ::testing::ValuesIn(kNames), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.what)) name += std::isalnum(ch) ? ch : '_';
  return name;
});

// Hostile directory names on the way to a configuration file: shown safely, the path quoted
// when it needs it, refused when it holds a control character.
TEST(HostileNames, DirectoriesOnTheWayToAConfigurationFile) {
  struct {
    std::string directory;
    std::string shown;
    std::string config;  // what follows -CONFIG, or "" when refused
  } const cases[] = {
      {"my dir;x", "my dir;x", "\"C:\\GAME\\my dir;x\\alt.cfg\""},
      {"a|b", "a|b", "\"C:\\GAME\\a|b\\alt.cfg\""},
      {"e\x1b[7m", "e?[7m", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Drives drives;
    drives.c.file("GAME/" + c.directory + "/alt.cfg");
    testing::Ui ui(drives.options());
    start_doom(ui, drives.game());
    open_config(ui);
    forms::Form& config = ui.form("CONFIG");
    EXPECT_TRUE(ui.shows(c.shown)) << ui.screen_text();
    open_directory(ui, config["configdirec"], c.directory);
    EXPECT_EQ(unsafe_cell(ui), "");
    select_file(ui, config["Configfile"], "alt.cfg");
    ui.alt('f');  // "&Finished"
    EXPECT_EQ(unsafe_cell(ui), "");
    if (c.config.empty()) {
      EXPECT_TRUE(ui.shows("This name cannot be passed to the game.")) << ui.screen_text();
      ui.key(Key::kEnter);
      EXPECT_TRUE(config.visible());  // the user can choose another
      const std::string command = program::game_command_line(ui.registry());
      EXPECT_EQ(command.find("-CONFIG"), std::string::npos) << command;
      continue;
    }
    ui.alt('f');  // the options dialog's "&Finished"
    const std::string command = run_game(ui);
    EXPECT_NE(command.find("-CONFIG " + c.config + " "), std::string::npos) << command;
  }
}

// Names that the interpreter would read as a drive path ("c:evil.wad" is "evil.wad" on
// drive C:) or the game as a switch (a demo "-warp.lmp", a typed demo name "-fast") reach
// the game as those very files: with their directory in front, which the built-in
// interpreter maps back to exactly that file.
TEST(HostileNames, NamesShapedLikeDrivePathsOrSwitchesReachTheGameAsThoseFiles) {
  Drives drives;
  const std::string game = drives.game();
  const std::string got = drives.scratch.path() + "/arguments";
  drives.c.file("GAME/DOOM.EXE",
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + got + "'\n");
  fs::permissions(game + "/DOOM.EXE", fs::perms::owner_all);
  drives.c.file("GAME/c:evil.wad", "PWAD");
  drives.c.file("GAME/evil.wad", "what the drive path would name");
  drives.c.file("GAME/-warp.lmp", "demo");
  testing::UiOptions options = drives.options();
  options.record_commands = false;  // the real built-in interpreter
  testing::Ui ui(options);
  program::define_forms(ui.registry());
  ui.start(program::kMainForm);
  ui.alt('d');  // "&DOOM"
  ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();

  open_addfile(ui);
  select_file(ui, ui.form("ADDFILE")["File1"], "c:evil.wad");
  ui.alt('c');  // "&C->"
  ui.alt('f');  // "&Finished"
  ui.alt('o');  // "&Options"
  ui.alt('p');  // "&Play A Saved Demo File"
  ASSERT_TRUE(ui.form("PLAYDEMO").visible()) << ui.screen_text();
  select_file(ui, ui.form("PLAYDEMO")["playdemofile"], "-warp.lmp");
  ui.alt('f');  // back to the options
  ui.alt('r');  // "&Record A Demo File"
  ASSERT_TRUE(ui.form("RECORD").visible()) << ui.screen_text();
  ui.type("-fast.lmp");
  ui.alt('f');
  ui.alt('f');  // the options dialog's "&Finished"
  EXPECT_EQ(program::game_command_line(ui.registry()),
            "DOOM -FILE C:\\GAME\\c:evil.wad -DEVPARM -PLAYDEMO C:\\GAME\\-warp "
            "-RECORD C:\\GAME\\-FAST ");
  ui.alt('d');  // "Run &DOOM"
  ASSERT_TRUE(ui.ended()) << ui.screen_text();
  EXPECT_EQ(read_file(got), "-FILE\n" + game + "/c:evil.wad\n-DEVPARM\n-PLAYDEMO\n" + game +
                                "/-warp\n-RECORD\n" + game + "/-FAST\n");
}

// A name of 255 bytes (the most a host name holds) in a game directory whose path is some
// 4,000 bytes long: the check, the dialogs and the run all work, the long command line is
// refused with a message rather than cut, and no listing file is left.
TEST(HostileTrees, LongestNamesAndDeepPaths) {
  Drives drives;
  // The game directory's host path is 3,800 bytes: room for a 255-byte name below it, and
  // for a subdirectory of that length with a file in it, within the host's 4,096.
  const std::size_t target = 3800 - drives.c.path().size() - 1;
  std::string relative = "GAME";
  while (relative.size() + 201 <= target) relative += "/" + std::string(200, 'd');
  if (relative.size() + 1 < target) {
    const std::size_t padding = target - relative.size() - 1;
    relative.append("/").append(padding, 'e');
  }
  const std::string game = drives.c.dir(relative);
  ASSERT_EQ(game.size(), 3800u);
  const std::string long_name = std::string(251, 'w') + ".wad";
  drives.c.file(relative + "/" + long_name);
  drives.c.file(relative + "/" + std::string(255, 's') + "/sub.wad");
  testing::UiOptions options = drives.options();
  options.current_directory = game;
  testing::Ui ui(options);
  start_doom(ui, game);
  EXPECT_EQ(names_in(game).size(), 3u);  // DOOM.EXE, the WAD and the subdirectory

  open_addfile(ui);
  forms::Form& addfile = ui.form("ADDFILE");
  EXPECT_EQ(unsafe_cell(ui), "");
  select_file(ui, addfile["File1"], long_name);
  ui.alt('c');  // "&C->"
  EXPECT_EQ(addfile["Label3"].caption(), long_name);
  open_directory(ui, addfile["Dir1"], std::string(255, 's'));
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_EQ(addfile["File1"].list_count(), 1);
  select_file(ui, addfile["File1"], "sub.wad");
  ui.alt('c');
  EXPECT_EQ(addfile["Label4"].caption().size(), addfile["Dir1"].path().size() + 8);
  EXPECT_GT(addfile["Label4"].caption().size(), 4000u);
  EXPECT_EQ(unsafe_cell(ui), "");

  ui.alt('f');  // "&Finished"
  ui.alt('d');  // "Run &DOOM"
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_TRUE(ui.shows("Command too long")) << ui.screen_text();
  ui.key(Key::kEnter);
  EXPECT_TRUE(ui.form("RAVLO").visible());
  EXPECT_EQ(names_in(game).size(), 3u);
}

// A directory of 100,000 WAD files: listed whole and in order, and the keys reach its end.
TEST(HostileTrees, DirectoryOfAHundredThousandFiles) {
  Drives drives;
  const std::string many = drives.c.dir("GAME/MANY");
  constexpr int kFiles = 100000;
  for (int n = 0; n < kFiles; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/M%06d.WAD", n);
    std::ofstream(many + name);
  }
  testing::Ui ui(drives.options());
  start_doom(ui, drives.game());
  open_addfile(ui);
  forms::Form& addfile = ui.form("ADDFILE");
  open_directory(ui, addfile["Dir1"], "MANY");
  forms::Control& files = addfile["File1"];
  ASSERT_EQ(files.list_count(), kFiles);
  const auto [x, y] = show_row(ui, files, 0);
  ui.click(x, y);
  ui.key(Key::kEnd);
  EXPECT_EQ(files.file_name(), "M099999.WAD");
  ui.key(Key::kPageUp);
  EXPECT_LT(files.list_index(), kFiles - 1);
  EXPECT_TRUE(ui.shows(files.file_name())) << ui.screen_text();  // scrolled to the selection
  ui.key(Key::kEnd);
  ui.alt('c');  // "&C->"
  EXPECT_EQ(addfile["Label3"].caption(), addfile["Dir1"].path() + "\\M099999.WAD");
}

// Symbolic links that loop: a link back to a parent (a path that grows each time it is
// opened, until the host refuses it), a link to itself and two links to each other. The
// list never offers what leads nowhere, and opening the loop again and again keeps working.
TEST(HostileTrees, SymlinkLoopsAmongTheDirectories) {
  Drives drives;
  const std::string loop = drives.c.dir("GAME/LOOP");
  drives.c.file("GAME/LOOP/in.wad");
  fs::create_directory_symlink("..", loop + "/back");
  fs::create_symlink("self", loop + "/self");
  fs::create_symlink("two", loop + "/one");
  fs::create_symlink("one", loop + "/two");
  testing::Ui ui(drives.options());
  start_doom(ui, drives.game());
  open_addfile(ui);
  forms::Form& addfile = ui.form("ADDFILE");
  forms::Control& directories = addfile["Dir1"];
  open_directory(ui, directories, "LOOP");
  const int shown_from = directories.open_depth();
  const std::vector<std::string> shown(directories.rows().items.begin() + shown_from,
                                       directories.rows().items.end());
  EXPECT_EQ(shown, std::vector<std::string>{"back"});
  EXPECT_EQ(addfile["File1"].list_count(), 1);  // in.wad; the dangling links are not files

  // Each "back" in the path is one more link for the host to follow; past its limit the
  // path no longer resolves, and the list must stay where it was.
  bool refused = false;
  for (int round = 0; round < 200 && !ui.ended() && !refused; ++round) {
    const std::string next = round % 2 == 0 ? "back" : "LOOP";
    const auto& rows = directories.rows().items;
    if (std::find(rows.begin() + directories.open_depth(), rows.end(), next) == rows.end()) {
      refused = true;  // the host lists the directory but no longer what is in it
      break;
    }
    const std::string before = directories.path();
    open_directory(ui, directories, next);
    refused = directories.path() == before;
  }
  EXPECT_TRUE(refused) << "the host resolved " << directories.path().size() << " bytes of links";
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_TRUE(addfile.visible());
  EXPECT_EQ(unsafe_cell(ui), "");
  // Back to the top of the chain and into a real directory again.
  const auto [x, y] = show_row(ui, directories, 0);
  ui.double_click(x, y);
  EXPECT_EQ(directories.path(), "C:\\");
  open_directory(ui, directories, "GAME");
  EXPECT_TRUE(directories.path().ends_with("\\GAME")) << directories.path();
}

// A listing name taken by a link to somewhere else: the check uses another name, and what
// the link points at is neither written nor deleted.
TEST(HostileTrees, ListingNameThatIsALinkIsNeverWrittenThrough) {
  for (const bool to_directory : {false, true}) {
    SCOPED_TRACE(to_directory ? "link to a directory" : "link to a file");
    Drives drives;
    const std::string victim =
        to_directory ? drives.scratch.dir("victim") : drives.scratch.file("victim", "precious");
    if (to_directory) drives.scratch.file("victim/inside", "precious");
    fs::create_directories(drives.game());
    fs::create_symlink(victim, drives.game() + "/184rvls.tmp");
    testing::UiOptions options = drives.options();
    options.record_commands = false;  // the real built-in interpreter
    testing::Ui ui(options);
    start_doom(ui, drives.game());
    EXPECT_EQ(names_in(drives.game()), (std::vector<std::string>{"184rvls.tmp", "DOOM.EXE"}));
    EXPECT_EQ(fs::read_symlink(drives.game() + "/184rvls.tmp"), victim);
    EXPECT_EQ(read_file(to_directory ? victim + "/inside" : victim), "precious");
    if (to_directory) {
      EXPECT_EQ(names_in(victim), std::vector<std::string>{"inside"});
    }
  }
}

// A link planted under the listing name once the check has taken it, before the interpreter
// writes the listing: the listing never goes through it. The check says it could not write
// the listing and ends; the link, which is not the check's own file, is left as it is, and
// what it points at is as it was.
TEST(HostileTrees, LinkPlantedUnderTheTakenListingNameIsNeverWrittenThrough) {
  Drives drives;
  const std::string victim = drives.scratch.file("victim", "precious");
  const std::string listing = drives.game() + "/184rvls.tmp";
  testing::UiOptions options = drives.options();
  options.before_builtin = [&](std::string_view command) {
    if (command.starts_with("dir ")) {
      fs::remove(listing);
      fs::create_symlink(victim, listing);
    }
    return std::string(command);
  };
  testing::Ui ui(options);
  drives.c.file("GAME/DOOM.EXE", "MZ");
  start_about(ui);
  EXPECT_EQ(check_fails_with(ui, {"could not be written into 184rvls.tmp"}), "");
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_EQ(names_in(drives.game()), (std::vector<std::string>{"184rvls.tmp", "DOOM.EXE"}));
  EXPECT_EQ(fs::read_symlink(listing), victim);
}

}  // namespace
}  // namespace ravlo::reliability_test
