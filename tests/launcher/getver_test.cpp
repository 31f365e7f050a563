// The About window: the choice of game and the check for its executable through a listing
// in a temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/program.h"
#include "platform/forms/form.h"
#include "tests/launcher/launcher_session.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {
namespace {

namespace fs = std::filesystem;

struct GameCase {
  Game game;
  char access_key;
  const char* name;
  const char* executable;
  const char* run_caption;
  const char* title;
};

const GameCase kGames[] = {
    {Game::kDoom, 'd', "DOOM", "DOOM.EXE", "Run &DOOM", "No DOOM!"},
    {Game::kDoom2, 'm', "DOOM II", "DOOM2.EXE", "Run &Doom II", "No DOOM II!"},
};

class GameChoice : public ::testing::TestWithParam<GameCase> {};

TEST_P(GameChoice, WithTheExecutableShowsTheMainWindow) {
  const GameCase& c = GetParam();
  testing::Ui ui;
  write_file(ui.root() + "/" + c.executable, "MZ");
  write_file(ui.root() + "/E1.WAD", "PWAD");
  write_file(ui.root() + "/README.TXT", "");
  start_program(ui);
  ui.alt(c.access_key);

  ASSERT_FALSE(ui.ended()) << ui.error();
  forms::Form& main = ui.form("RAVLO");
  EXPECT_TRUE(main.visible());
  EXPECT_EQ(ui.registry().active_form(), &main);
  EXPECT_FALSE(ui.form("GETVER").visible());
  EXPECT_EQ(main["check"].caption(), c.name);
  EXPECT_EQ(main["Command1"].caption(), c.run_caption);
  const forms::Control& wads = ui.form("ADDFILE")["File1"];
  EXPECT_EQ(wads.pattern(), "*.WAD");
  EXPECT_EQ(wads.rows().items, std::vector<std::string>{"E1.WAD"});
  EXPECT_EQ(ui.commands(),
            (std::vector<std::string>{std::string("dir ") + c.executable + " /b > 184rvls.tmp",
                                      "del 184rvls.tmp"}));
  EXPECT_EQ(names_in(ui.root()), (std::vector<std::string>{c.executable, "E1.WAD", "README.TXT"}));
  EXPECT_EQ(ui.backend().beeps(), 0);

  const forms::Control& missions = ui.form("MAP2")["map2list"];
  if (c.game == Game::kDoom2) {
    ASSERT_EQ(missions.list_count(), 32);
    EXPECT_EQ(missions.item(0), "Mission 01: Entryway");
    EXPECT_EQ(missions.item(10), "Mission 11: 'O' Of Destruction");
    EXPECT_EQ(missions.item(31), "Mission 32: Grosse");
    for (int row = 0; row < 32; ++row) {
      // The two digits the run button passes.
      EXPECT_EQ(std::stoi(missions.item(row).substr(8, 2)), row + 1) << missions.item(row);
    }
    EXPECT_EQ(missions.list_index(), -1);
  } else {
    EXPECT_EQ(missions.list_count(), 0);
  }
}

TEST_P(GameChoice, WithoutTheExecutableSaysSoAndEnds) {
  const GameCase& c = GetParam();
  testing::Ui ui;
  // The other game's executable is no help.
  write_file(ui.root() + (c.game == Game::kDoom ? "/DOOM2.EXE" : "/DOOM.EXE"), "MZ");
  start_program(ui);
  ui.alt(c.access_key);

  ASSERT_TRUE(ui.registry().modal()) << ui.screen_text();
  EXPECT_EQ(ui.backend().beeps(), 1);
  EXPECT_TRUE(ui.shows(std::string("! ") + c.executable + " not found in current directory !"))
      << ui.screen_text();
  EXPECT_TRUE(ui.shows(c.title));
  EXPECT_FALSE(ui.form("RAVLO").visible());
  EXPECT_FALSE(ui.form("GETVER").visible());
  // The mission list is filled before the check.
  EXPECT_EQ(ui.form("MAP2")["map2list"].list_count(), c.game == Game::kDoom2 ? 32 : 0);

  ui.key(screen::Key::kEnter);
  ASSERT_TRUE(ui.ended());
  EXPECT_EQ(ui.status(), 0);
  EXPECT_EQ(ui.error(), "");
  ASSERT_FALSE(ui.commands().empty());
  EXPECT_EQ(ui.commands().back(), "CLS");
  EXPECT_GE(ui.backend().clears(), 1);
  EXPECT_EQ(names_in(ui.root()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Games, GameChoice, ::testing::ValuesIn(kGames), [](const auto& info) {
  return std::string(info.param.executable[4] == '2' ? "Doom2" : "Doom");
});

// A name the listing must not take: it stays exactly as it was, and the check still works
// through a free name.
struct TakenCase {
  const char* name;
  void (*make)(const std::string& root);
  const char* listing;
};

const TakenCase kTaken[] = {
    {"File", [](const std::string& root) { write_file(root + "/184rvls.tmp", "mine\r\n\x1a"); },
     "184rvls1.tmp"},
    // The built-in interpreter writes and deletes the name exactly as given.
    {"FileInOtherCase",
     [](const std::string& root) { write_file(root + "/184RVLS.TMP", "mine\r\n\x1a"); },
     "184rvls.tmp"},
    {"Directory",
     [](const std::string& root) {
       fs::create_directory(root + "/184rvls.tmp");
       write_file(root + "/184rvls.tmp/inside", "mine");
     },
     "184rvls1.tmp"},
    {"DanglingSymlink",
     [](const std::string& root) { fs::create_symlink(root + "/nowhere", root + "/184rvls.tmp"); },
     "184rvls1.tmp"},
    {"TwoNames",
     [](const std::string& root) {
       write_file(root + "/184rvls.tmp", "mine");
       write_file(root + "/184rvls1.tmp", "mine too");
     },
     "184rvls2.tmp"},
};

// Every name below a directory with the bytes of each regular file, in name order.
std::vector<std::pair<std::string, std::string>> snapshot(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const bool regular = fs::is_regular_file(fs::symlink_status(entry.path()));
    entries.emplace_back(entry.path().string(),
                         regular ? read_file(entry.path().string()) : "<not a regular file>");
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class TakenListingName : public ::testing::TestWithParam<TakenCase> {};

TEST_P(TakenListingName, IsNeverTouched) {
  testing::Ui ui;
  write_file(ui.root() + "/DOOM.EXE", "MZ");
  GetParam().make(ui.root());
  const auto before = snapshot(ui.root());
  start_program(ui);
  ui.alt('d');

  EXPECT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
  const std::string listing = GetParam().listing;
  EXPECT_EQ(ui.commands(),
            (std::vector<std::string>{"dir DOOM.EXE /b > " + listing, "del " + listing}));
  EXPECT_EQ(snapshot(ui.root()), before);
}

INSTANTIATE_TEST_SUITE_P(Names, TakenListingName, ::testing::ValuesIn(kTaken),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever takes the listing's place while the check runs (a link to nothing, another file)
// is not the listing: it is neither deleted nor removed, and the user's "184RVLS.TMP" beside
// it is never taken for it.
TEST(SwappedListing, IsLeftAloneAndNoOtherSpellingIsDeleted) {
  struct Case {
    const char* what;
    void (*swap)(const std::string& listing);
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {"a link to nothing",
       [](const std::string& listing) {
         fs::remove(listing);
         fs::create_symlink(listing + ".gone", listing);
       },
       {"dir DOOM.EXE /b > 184rvls.tmp", "CLS"}},
      {"another file",
       [](const std::string& listing) {
         fs::rename(listing, listing + ".moved");
         write_file(listing, "");
       },
       {"dir DOOM.EXE /b > 184rvls.tmp"}},
      // A file system may give a new file the inode just freed: the check's file is held
      // open, so this one cannot pass for it.
      {"a file made afresh under the name",
       [](const std::string& listing) {
         fs::remove(listing);
         write_file(listing, "");
       },
       {"dir DOOM.EXE /b > 184rvls.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir root;
    write_file(root.path() + "/DOOM.EXE", "MZ");
    write_file(root.path() + "/184RVLS.TMP", "mine");
    testing::UiOptions options;
    options.drives = {{'C', root.path(), ""}};
    const std::string listing = root.path() + "/184rvls.tmp";
    options.before_builtin = [&](std::string_view command) {
      if (command.starts_with("dir")) c.swap(listing);
      return std::string(command);
    };
    testing::Ui ui(options);
    start_program(ui);
    ui.alt('d');
    if (ui.registry().modal()) ui.key(screen::Key::kEnter);  // the listing could not be written

    EXPECT_EQ(ui.commands(), c.commands);
    EXPECT_EQ(read_file(root.path() + "/184RVLS.TMP"), "mine");
    EXPECT_TRUE(fs::exists(fs::symlink_status(listing))) << "what took its place is gone";
  }
}

// Started in a directory that the DOS view cannot name (its path holds a backslash), the
// program would stand at the drive's root: the check writes nothing anywhere, says why and
// ends.
TEST(CurrentDirectory, ThatTheDosViewCannotNameIsReportedAndNothingIsWritten) {
  testing::TempDir root;
  const std::string odd = root.path() + "/my\\doom";
  fs::create_directory(odd);
  write_file(odd + "/DOOM.EXE", "MZ");
  testing::UiOptions options;
  options.drives = {{'C', root.path(), ""}};
  options.current_directory = odd;
  testing::Ui ui(options);
  start_program(ui);
  ui.alt('d');

  ASSERT_TRUE(ui.registry().modal()) << ui.screen_text();
  EXPECT_EQ(ui.backend().beeps(), 1);
  EXPECT_TRUE(ui.shows("! The current directory cannot be used: its path holds a backslash"))
      << ui.screen_text();
  ui.key(screen::Key::kEnter);
  ASSERT_TRUE(ui.ended());
  EXPECT_EQ(ui.status(), 0);
  EXPECT_EQ(ui.commands(), std::vector<std::string>{"CLS"});
  EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"my\\doom"});
  EXPECT_EQ(names_in(odd), std::vector<std::string>{"DOOM.EXE"});
}

// A stand-in command interpreter (COMSPEC) whose listing is not what a bare listing gives.
std::string stand_in_interpreter(const testing::TempDir& bin, const std::string& listing_script) {
  return write_script(bin, "command.sh", "#!/bin/sh\n" + listing_script + "exit 0\n");
}

// An interpreter that matches names without regard to case, as DOS does, would write the
// listing into the user's "184RVLS.TMP" and delete it: under such an interpreter every
// spelling of a name keeps the check off it.
TEST(TakenListingName, InAnyCaseWhenTheInterpreterIgnoresCase) {
  testing::TempDir bin;
  testing::TempDir root;
  write_file(root.path() + "/DOOM.EXE", "MZ");
  write_file(root.path() + "/184RVLS.TMP", "mine");
  testing::UiOptions options = real_interpreter_options(root);
  options.environment = {{"COMSPEC", stand_in_interpreter(bin, R"sh(
# The first name in the directory that matches $1 without regard to case.
match() {
  for n in *; do
    if [ "$(printf %s "$n" | tr a-z A-Z)" = "$(printf %s "$1" | tr a-z A-Z)" ]; then
      printf %s "$n"; return 0
    fi
  done
  return 1
}
set -- $2
case $1 in
  dir) target=$(match "$5") || target=$5; printf 'DOOM.EXE\r\n' > "$target" ;;
  del) target=$(match "$2") && rm -f -- "$target" ;;
esac
)sh")}};
  testing::Ui ui(options);
  start_program(ui);
  ui.alt('d');

  EXPECT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
  EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{"184RVLS.TMP", "DOOM.EXE"}));
  EXPECT_EQ(read_file(root.path() + "/184RVLS.TMP"), "mine");
}

TEST(BrokenListing, IsReportedAndEndsTheProgramAsForAMissingExecutable) {
  struct {
    const char* what;
    const char* script;  // run for every command; $ROOT is the game directory
    const char* message;
  } const cases[] = {
      {"never written", ":\n", "could not be written into 184rvls.tmp"},
      {"shorter than the name",
       "case \"$2\" in dir*) printf 'DOOM' > \"$ROOT/184rvls.tmp\";; esac\n",
       "shorter than the name"},
      // Whatever the interpreter puts under the name, only a regular file is read, and never
      // through a link: a link to a file that lists DOOM.EXE is no listing.
      {"replaced by a link",
       "case \"$2\" in dir*) rm \"$ROOT/184rvls.tmp\"; ln -s \"$VICTIM\" \"$ROOT/184rvls.tmp\";; "
       "esac\n",
       "could not be read back from 184rvls.tmp"},
      {"replaced by a FIFO",
       "case \"$2\" in dir*) rm \"$ROOT/184rvls.tmp\"; mkfifo \"$ROOT/184rvls.tmp\";; esac\n",
       "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir bin;
    testing::TempDir root;
    testing::TempDir elsewhere;
    const std::string victim = elsewhere.file("victim", "DOOM.EXE\r\n");
    write_file(root.path() + "/DOOM.EXE", "MZ");
    testing::UiOptions options = real_interpreter_options(root);
    options.environment = {
        {"COMSPEC", stand_in_interpreter(
                        bin, "ROOT='" + root.path() + "'\nVICTIM='" + victim + "'\n" + c.script)}};
    testing::Ui ui(options);
    start_program(ui);
    ui.alt('d');

    ASSERT_TRUE(ui.registry().modal()) << ui.screen_text();
    EXPECT_EQ(ui.backend().beeps(), 1);
    EXPECT_TRUE(ui.shows(c.message)) << ui.screen_text();
    EXPECT_TRUE(ui.shows("No DOOM!")) << ui.screen_text();
    EXPECT_FALSE(ui.form("RAVLO").visible());
    ui.key(screen::Key::kEnter);
    ASSERT_TRUE(ui.ended());
    EXPECT_EQ(ui.status(), 0);
    EXPECT_EQ(ui.error(), "");
    // The check's own file is gone; what the interpreter put in its place is not the check's.
    std::vector<std::string> left{"DOOM.EXE"};
    if (std::string_view(c.what).starts_with("replaced")) left.insert(left.begin(), "184rvls.tmp");
    EXPECT_EQ(names_in(root.path()), left);
    EXPECT_EQ(read_file(victim), "DOOM.EXE\r\n");
  }
}

}  // namespace
}  // namespace ravlo::launcher_test
