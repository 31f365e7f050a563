// Faults from the file system, the interpreter and the input: each leaves the program usable,
// or ends it cleanly with nothing of the user's lost and nothing of the program's left behind.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/reliability/reliability_session.h"

namespace ravlo::reliability_test {
namespace {

// Runs `scenario` as a user the file permissions apply to, and returns what it found wrong
// ("" when nothing). As root (CI runs as root, and root reads every directory) the scenario
// runs in a child process that has given up its privileges for those of "nobody".
std::string as_unprivileged_user(const std::function<std::string()>& scenario) {
  if (geteuid() != 0) return scenario();
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(channel[0]);
    std::string found = "could not give up root";
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) found = scenario();
    // A failed check of the helpers is recorded only in this process: pass it on.
    if (found.empty() && ::testing::Test::HasFailure()) found = "a check failed (see above)";
    if (found.empty()) found = "ok";
    (void)!write(channel[1], found.data(), found.size());
    _exit(0);
  }
  close(channel[1]);
  std::string found;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) found.append(buffer, n);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (found.empty()) return "the unprivileged run ended without a result";
  return found == "ok" ? "" : found;
}

std::string executable_script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  return path;
}

// A directory the user may not read, double-clicked in the WAD dialog's directory list: the
// list stays where it was and the dialog goes on working.
TEST(Faults, UnreadableDirectoryInAListLeavesTheDialogWhereItWas) {
  const std::string found = as_unprivileged_user([]() -> std::string {
    Drives drives;
    const std::string locked = drives.c.dir("GAME/LOCKED");
    drives.c.file("GAME/WADS/one.wad");
    fs::permissions(locked, fs::perms::none);
    testing::Ui ui(drives.options());
    start_doom(ui, drives.game());
    open_addfile(ui);
    forms::Form& addfile = ui.form("ADDFILE");
    const std::string before = addfile["Dir1"].path();
    open_directory(ui, addfile["Dir1"], "LOCKED");
    if (ui.ended()) return "opening an unreadable directory ended the program: " + ui.error();
    if (addfile["Dir1"].path() != before) return "the list moved to " + addfile["Dir1"].path();
    if (!addfile.visible()) return "the dialog went away";
    open_directory(ui, addfile["Dir1"], "WADS");
    if (addfile["File1"].list_count() != 1) return "the dialog no longer follows directories";
    return "";
  });
  EXPECT_EQ(found, "");
}

// The configuration dialog shows a directory that then disappears from under it: going up,
// closing and reopening the dialog all keep working, and the choice already made stands.
TEST(Faults, DirectoryRemovedWhileItsDialogIsOpen) {
  Drives drives;
  drives.c.file("GAME/CFGS/alt.cfg");
  drives.c.file("GAME/CFGS/OLD/gone.cfg");
  testing::Ui ui(drives.options());
  start_doom(ui, drives.game());
  open_config(ui);
  forms::Form& config = ui.form("CONFIG");
  open_directory(ui, config["configdirec"], "CFGS");
  select_file(ui, config["Configfile"], "alt.cfg");
  fs::remove_all(drives.game() + "/CFGS");

  open_directory(ui, config["configdirec"], "OLD");  // listed, but no longer there
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_TRUE(config["configdirec"].path().ends_with("\\GAME\\CFGS"));
  EXPECT_EQ(config["Configfile"].file_name(), "alt.cfg");

  ui.alt('f');  // "&Finished" keeps the choice
  ASSERT_FALSE(ui.ended()) << ui.error();
  ui.alt('f');  // and the options dialog's
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_EQ(ui.form("OPTION")["configop"].value(), 1);
  // Reopened over a directory that is gone, the dialog stands in the nearest one still there.
  ui.alt('o');
  ui.alt('c');  // clears the box
  ui.alt('c');  // ticks it again: the dialog comes back
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_TRUE(config.visible()) << ui.screen_text();
  forms::Control& directories = config["configdirec"];
  EXPECT_EQ(directories.path(), "C:\\GAME");
  EXPECT_EQ(config["Label2"].caption(), "C:\\GAME");
  EXPECT_EQ(config["Configfile"].path(), "C:\\GAME");
  EXPECT_EQ(index_of(directories, "CFGS"), -1);
  // Going up from there works.
  const int root_row = directories.open_depth() - 2;
  const auto [x, y] = show_row(ui, directories, root_row);
  ui.double_click(x, y);
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_EQ(directories.path(), "C:\\");
}

// The game directory itself gone while the program runs: each chooser opened for the first
// time then stands in the nearest directory still there, and the program goes on.
TEST(Faults, GameDirectoryGoneBeforeTheChoosersAreOpened) {
  for (const auto& [access_key, form, directory_list] :
       {std::tuple{'c', "CONFIG", "configdirec"}, std::tuple{'p', "PLAYDEMO", "playdemodir"},
        std::tuple{'r', "RECORD", "recorddir"}}) {
    SCOPED_TRACE(form);
    Drives drives;
    testing::Ui ui(drives.options());
    start_doom(ui, drives.game());
    fs::remove_all(drives.game());
    ui.alt('o');
    ui.alt(access_key);
    ASSERT_FALSE(ui.ended()) << ui.error();
    EXPECT_TRUE(ui.form(form).visible()) << ui.screen_text();
    EXPECT_EQ(ui.form(form)[directory_list].path(), "C:\\");
  }
}

// A directory renamed or deleted while its dialog is put away: shown again, the dialog stands
// in the nearest directory still there, its lists and path record alike.
TEST(Faults, DirectoryGoneWhileItsDialogIsHidden) {
  for (const bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "renamed" : "deleted");
    Drives drives;
    drives.c.file("GAME/MAPS/E1/e1.wad");
    drives.c.file("GAME/MAPS/top.wad");
    testing::Ui ui(drives.options());
    start_doom(ui, drives.game());
    open_addfile(ui);
    forms::Form& addfile = ui.form("ADDFILE");
    open_directory(ui, addfile["Dir1"], "MAPS");
    open_directory(ui, addfile["Dir1"], "E1");
    ASSERT_EQ(addfile["Dir1"].path(), "C:\\GAME\\MAPS\\E1");
    ui.alt('f');
    if (renamed) {
      fs::rename(drives.game() + "/MAPS/E1", drives.game() + "/MAPS/EPISODE1");
    } else {
      fs::remove_all(drives.game() + "/MAPS/E1");
    }
    open_addfile(ui);
    ASSERT_FALSE(ui.ended()) << ui.error();
    EXPECT_EQ(addfile["Dir1"].path(), "C:\\GAME\\MAPS");
    EXPECT_EQ(addfile["File1"].path(), "C:\\GAME\\MAPS");
    EXPECT_EQ(addfile["Label2"].caption(), "C:\\GAME\\MAPS");
    EXPECT_EQ(addfile["File1"].rows().items, std::vector<std::string>{"top.wad"});
    EXPECT_TRUE(ui.shows("top.wad")) << ui.screen_text();
    const forms::Control& directories = addfile["Dir1"];
    EXPECT_EQ(directories.list_count() - directories.open_depth(), renamed ? 1 : 0);
  }
}

// The second volume goes away while the WAD dialog shows it: opening one of its directories
// leaves the dialog where it was, another drive can still be chosen, and choosing the lost
// one again says that it is not ready and goes back to the last good place.
TEST(Faults, DriveThatGoesAway) {
  Drives drives;
  drives.d.file("PWADS/one.wad");
  drives.d.file("top.wad");
  testing::Ui ui(drives.options());
  start_doom(ui, drives.game());
  open_addfile(ui);
  forms::Form& addfile = ui.form("ADDFILE");
  choose_drive(ui, addfile["Drive1"], 'D');
  ASSERT_EQ(addfile["Dir1"].path(), "D:\\");
  fs::remove_all(drives.d.path());

  open_directory(ui, addfile["Dir1"], "PWADS");
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_EQ(addfile["Dir1"].path(), "D:\\");

  choose_drive(ui, addfile["Drive1"], 'C');
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_EQ(addfile["Dir1"].path().substr(0, 3), "C:\\");
  const std::string good = addfile["Dir1"].path();

  choose_drive(ui, addfile["Drive1"], 'D');
  ASSERT_TRUE(ui.shows("Disk drive not ready...")) << ui.screen_text();
  ui.key(Key::kEscape);  // Cancel
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_EQ(addfile["Dir1"].path(), good);
  EXPECT_EQ(addfile["Drive1"].drive(), "C:");
}

// While the dialog still stands on the lost drive, the way back is gone with it: Cancel takes
// the lists to the current directory, and the program goes on.
TEST(Faults, DriveThatGoesAwayUnderTheLastGoodPathGoesBackToTheCurrentDirectory) {
  Drives drives;
  drives.c.file("GAME/extra.wad");
  testing::Ui ui(drives.options());
  start_doom(ui, drives.game());
  open_addfile(ui);
  forms::Form& addfile = ui.form("ADDFILE");
  choose_drive(ui, addfile["Drive1"], 'D');
  fs::remove_all(drives.d.path());
  choose_drive(ui, addfile["Drive1"], 'A');  // no disk either
  ASSERT_TRUE(ui.shows("Disk drive not ready...")) << ui.screen_text();
  ui.key(Key::kEscape);  // Cancel
  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_FALSE(ui.registry().modal()) << ui.screen_text();
  EXPECT_EQ(addfile["Drive1"].drive(), "C:");
  EXPECT_EQ(addfile["Dir1"].path(), "C:\\GAME");
  EXPECT_EQ(addfile["Label2"].caption(), "C:\\GAME");
  EXPECT_TRUE(ui.shows("extra.wad")) << ui.screen_text();
  EXPECT_EQ(names_in(drives.game()), (std::vector<std::string>{"DOOM.EXE", "extra.wad"}));
}

// A current directory in which the listing cannot be written: read-only, or deleted from
// under the program. The check says so and ends; nothing is left in the directory.
TEST(Faults, ListingThatCannotBeWrittenIsReportedAndEnds) {
  const std::string read_only = as_unprivileged_user([&]() -> std::string {
    Drives drives;
    drives.c.file("GAME/DOOM.EXE", "MZ");
    fs::permissions(drives.game(), fs::perms::owner_read | fs::perms::owner_exec);
    testing::Ui ui(drives.options());
    start_about(ui);
    std::string found = check_fails_with(ui, {"could not be written", "Permission denied"});
    if (found.empty() && names_in(drives.game()) != std::vector<std::string>{"DOOM.EXE"})
      found = "the directory changed";
    return found;
  });
  EXPECT_EQ(read_only, "") << "read-only directory";

  Drives drives;
  testing::Ui ui(drives.options());
  drives.c.file("GAME/DOOM.EXE", "MZ");
  start_about(ui);
  fs::remove_all(drives.game());
  EXPECT_EQ(check_fails_with(ui, {"could not be written", "No such file or directory"}), "")
      << "deleted directory";
  EXPECT_EQ(names_in(drives.c.path()), std::vector<std::string>{});
}

// A full disk: writing the listing fails, and the check says so and why, then ends. The
// built-in interpreter writes the listing into /dev/full, which is always full, in place of
// the file the check took.
TEST(Faults, FullDiskIsReportedWithItsReason) {
  Drives drives;
  testing::UiOptions options = drives.options();
  options.before_builtin = [](std::string_view command) {
    std::string into_full_device(command);
    const std::size_t redirection = into_full_device.find(" > ");
    if (redirection != std::string::npos) into_full_device.replace(redirection, -1, " > /dev/full");
    return into_full_device;
  };
  testing::Ui ui(options);
  drives.c.file("GAME/DOOM.EXE", "MZ");
  start_about(ui);
  EXPECT_EQ(
      check_fails_with(ui, {"could not be written into 184rvls.tmp", "No space left on device"}),
      "");
  EXPECT_EQ(names_in(drives.game()), std::vector<std::string>{"DOOM.EXE"});
}

// The real interpreter over a game directory whose programs are small scripts.
struct RealInterpreter {
  Drives drives;
  testing::TempDir bin;
  testing::UiOptions options(std::map<std::string, std::string> environment = {}) const {
    testing::UiOptions options = drives.options();
    options.record_commands = false;
    environment.emplace("PATH", bin.path());
    options.environment = std::move(environment);
    return options;
  }
};

TEST(Faults, ComspecNamingAMissingProgramEndsWithAMessage) {
  RealInterpreter setup;
  const std::string missing = setup.bin.path() + "/COMMAND.COM";
  testing::Ui ui(setup.options({{"COMSPEC", missing}}));
  setup.drives.c.file("GAME/DOOM.EXE", "MZ");
  program::define_forms(ui.registry());
  ui.start(program::kMainForm);
  ui.alt('d');  // "&DOOM": the check needs the interpreter
  ASSERT_TRUE(ui.ended()) << ui.screen_text();
  EXPECT_EQ(ui.status(), 1);
  EXPECT_NE(ui.error().find(missing), std::string::npos) << ui.error();
  EXPECT_EQ(names_in(setup.drives.game()), std::vector<std::string>{"DOOM.EXE"});
}

// SETUP killed by a signal, or not there at all, hands the screen back to a main window that
// goes on working; the game killed by a signal has returned, and the program ends.
TEST(Faults, SetupKilledOrMissingComesBackToTheMainWindow) {
  for (const char* setup_script :
       std::initializer_list<const char*>{"kill -KILL $$\n", "kill -SEGV $$\n", nullptr}) {
    SCOPED_TRACE(setup_script ? setup_script : "no SETUP.EXE");
    RealInterpreter setup;
    testing::Ui ui(setup.options());
    fs::create_directories(setup.drives.game());
    const std::string ran = setup.bin.path() + "/ran";
    if (setup_script) {
      executable_script(setup.drives.game() + "/SETUP.EXE",
                        "echo ran > '" + ran + "'\n" + setup_script);
    }
    start_doom(ui, setup.drives.game());
    ui.alt('s');  // "Run &Setup"
    ASSERT_FALSE(ui.ended()) << ui.error();
    EXPECT_EQ(ui.registry().modal(), setup_script == nullptr) << ui.screen_text();
    if (!setup_script) ui.key(Key::kEnter);  // "Bad command or file name"
    EXPECT_EQ(fs::exists(ran), setup_script != nullptr);
    EXPECT_EQ(ui.backend().suspends(), 1);  // the screen was handed over and taken back
    EXPECT_FALSE(ui.backend().suspended());
    EXPECT_TRUE(ui.form("RAVLO").visible());
    EXPECT_TRUE(ui.shows("Starting for:")) << ui.screen_text();
    ui.alt('k');  // "S&kill": the main window still answers
    EXPECT_TRUE(ui.form("SKILL").visible()) << ui.screen_text();
  }
}

TEST(Faults, GameKilledBySignalEndsTheProgram) {
  for (const char* signal : {"KILL", "SEGV", "INT"}) {
    SCOPED_TRACE(signal);
    RealInterpreter setup;
    testing::Ui ui(setup.options());
    fs::create_directories(setup.drives.game());
    const std::string ran = setup.bin.path() + "/ran";
    executable_script(setup.drives.game() + "/DOOM.EXE",
                      "echo ran > '" + ran + "'\nkill -" + signal + " $$\n");
    program::define_forms(ui.registry());
    ui.start(program::kMainForm);
    ui.alt('d');  // "&DOOM"
    ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
    ui.alt('d');  // "Run &DOOM"
    ASSERT_TRUE(ui.ended()) << ui.screen_text();
    EXPECT_TRUE(fs::exists(ran)) << "the game did not run";
    EXPECT_EQ(ui.status(), 0) << ui.error();
    EXPECT_EQ(names_in(setup.drives.game()), std::vector<std::string>{"DOOM.EXE"});
  }
}

// Input that ends (standard input at end of file, the terminal hung up) wherever the
// program waits: it ends with status 0, and no listing file is left.
TEST(Faults, InputThatEndsEndsTheProgramCleanly) {
  struct Case {
    const char* where;
    std::function<bool(testing::Ui&)> go;  // true once the program waits there
  };
  const Case cases[] = {
      {"About window", [](testing::Ui& ui) { return ui.form("GETVER").visible(); }},
      {"main window",
       [](testing::Ui& ui) {
         ui.alt('d');
         return ui.form("RAVLO").visible();
       }},
      {"options dialog",
       [](testing::Ui& ui) {
         ui.alt('d');
         ui.alt('o');
         return ui.form("OPTION").visible();
       }},
      {"exit question",
       [](testing::Ui& ui) {
         ui.alt('d');
         ui.alt('x');
         return ui.shows("! EXIT Ravlo?");
       }},
      {"missing executable message",
       [](testing::Ui& ui) {
         ui.alt('m');
         return ui.shows("! DOOM2.EXE not found in current directory !");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Drives drives;
    drives.c.file("GAME/DOOM.EXE", "MZ");
    testing::Ui ui(drives.options());
    program::define_forms(ui.registry());
    ui.start(program::kMainForm);
    ASSERT_TRUE(c.go(ui)) << ui.screen_text();
    ui.backend().close();
    ASSERT_TRUE(ui.backend().wait_idle());
    for (int i = 0; i < 200 && !ui.ended(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ui.ended());
    EXPECT_EQ(ui.status(), 0) << ui.error();
    EXPECT_EQ(names_in(drives.game()), std::vector<std::string>{"DOOM.EXE"});
  }
}

}  // namespace
}  // namespace ravlo::reliability_test
