// The command runner: the built-in DIR, DEL and CLS on real directories, programs started by
// fork and exec with a recording stand-in, and the COMSPEC route.
#include "platform/dos/interpreter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/filesystem.h"
#include "tests/dos/temp_tree.h"

namespace ravlo::dos {
namespace {

using Lines = std::vector<std::string>;

class CountingConsole : public Console {
 public:
  void hand_over() override {
    ++hand_overs;
    EXPECT_FALSE(handed_over) << "handed over twice";
    handed_over = true;
  }
  void take_back() override {
    ++take_backs;
    EXPECT_TRUE(handed_over) << "taken back without a hand-over";
    handed_over = false;
  }
  void clear_screen() override { ++clears; }
  int hand_overs = 0;
  int take_backs = 0;
  int clears = 0;
  bool handed_over = false;
};

Lines lines_of(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Commands : public ::testing::Test {
 protected:
  Commands()
      : files_({{'C', tree_.root(), ""}, {'D', tree_.dir("volume"), "VOL"}}, tree_.dir("game")) {}

  // A stand-in program: it writes its directory and then each argument on a line of `log`.
  std::string recorder(std::string_view relative, std::string_view log) const {
    return tree_.file(relative,
                      "#!/bin/sh\n"
                      "out='" +
                          tree_.path(log) +
                          "'\n"
                          "pwd > \"$out\"\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                          "echo ran\n",
                      0755);
  }

  // Runs `command` with the given environment; returns what it wrote on standard error.
  std::string run(const std::string& command, std::map<std::string, std::string> environment = {}) {
    Interpreter interpreter(files_, console_, std::move(environment));
    ::testing::internal::CaptureStderr();
    try {
      interpreter.run(command);
    } catch (...) {
      ::testing::internal::GetCapturedStderr();
      throw;
    }
    return ::testing::internal::GetCapturedStderr();
  }

  // The arguments a recorder saw, after the directory it ran in.
  Lines arguments(std::string_view log) const {
    Lines lines = lines_of(tree_.read(log));
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  void expect_terminal_returned() const {
    EXPECT_EQ(console_.hand_overs, console_.take_backs);
    EXPECT_FALSE(console_.handed_over);
  }

  testing::TempTree tree_;
  FileSystem files_;
  CountingConsole console_;
};

TEST_F(Commands, DirBareIntoAFileWritesExactlyTheMatchingNames) {
  tree_.file("game/DOOM.EXE");
  tree_.file("game/setup.exe");
  tree_.file("game/Doom2.Exe");
  tree_.file("game/doom.wad");
  tree_.file("game/.secret.exe");
  tree_.dir("game/tools.exe");

  run("dir DOOM.EXE /b > 184rvls.tmp");
  EXPECT_EQ(tree_.read("game/184rvls.tmp"), "DOOM.EXE\n");

  run("DIR *.exe /B>list.tmp");  // no blanks around the redirection
  EXPECT_EQ(lines_of(tree_.read("game/list.tmp")),
            (Lines{"DOOM.EXE", "Doom2.Exe", "setup.exe", "tools.exe"}));

  run("dir/b C:\\game\\*.wad >> list.tmp");  // appends; a path and a switch against DIR
  EXPECT_EQ(lines_of(tree_.read("game/list.tmp")).back(), "doom.wad");

  run("dir DOOM2.EXE /b > \"name with blank.tmp\"");
  EXPECT_EQ(tree_.read("game/name with blank.tmp"), "Doom2.Exe\n");
  EXPECT_EQ(console_.hand_overs, 0);  // nothing was shown on the terminal
}

TEST_F(Commands, DirThatFindsNothingWritesAnEmptyFile) {
  tree_.file("game/DOOM.EXE");
  for (const char* command : {"dir DOOM2.EXE /b > 184rvls.tmp", "dir *.lmp /b > 184rvls.tmp",
                              "dir C:\\nowhere\\DOOM.EXE /b > 184rvls.tmp"}) {
    tree_.file("game/184rvls.tmp", "stale contents");
    run(command);
    ASSERT_TRUE(tree_.exists("game/184rvls.tmp")) << command;
    EXPECT_EQ(tree_.read("game/184rvls.tmp"), "") << command;
  }
  expect_terminal_returned();
}

// The file output is redirected to is never reached through a link, a FIFO without a reader
// does not hold the command up, a device is written to as it is, and a write that fails is
// reported with the host's reason.
TEST_F(Commands, RedirectionNeverFollowsALinkAndSaysWhyItCouldNotWrite) {
  tree_.file("game/DOOM.EXE");
  const std::string victim = tree_.file("victim.txt", "precious");
  std::filesystem::create_symlink(victim, tree_.path("game/link.tmp"));
  std::filesystem::create_symlink(tree_.path("nowhere.txt"), tree_.path("game/dangling.tmp"));
  ASSERT_EQ(::mkfifo(tree_.path("game/fifo.tmp").c_str(), 0600), 0);
  const struct {
    const char* target;
    int error;
    const char* told;
  } cases[] = {
      {"link.tmp", ELOOP, "File creation error\n"},
      {"dangling.tmp", ELOOP, "File creation error\n"},
      {"fifo.tmp", ENXIO, "File creation error\n"},
      {"/dev/full", ENOSPC, "Cannot write /dev/full - No space left on device\n"},
      {"184rvls.tmp", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Interpreter interpreter(files_, console_, {});
    ::testing::internal::CaptureStderr();
    interpreter.run(std::string("dir DOOM.EXE /b > ") + c.target);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.told);
    EXPECT_EQ(interpreter.output_error(), c.error ? std::strerror(c.error) : "");
  }
  EXPECT_EQ(tree_.read("victim.txt"), "precious");
  EXPECT_FALSE(tree_.exists("nowhere.txt"));
  EXPECT_EQ(tree_.read("game/184rvls.tmp"), "DOOM.EXE\n");
  expect_terminal_returned();
}

TEST_F(Commands, DirOnTheTerminal) {
  tree_.file("game/DOOM.EXE", std::string(12345, 'x'));
  ::testing::internal::CaptureStdout();
  const std::string errors = run("dir");
  const std::string shown = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(errors, "");
  EXPECT_NE(shown.find("Directory of C:\\game"), std::string::npos) << shown;
  EXPECT_NE(shown.find("DOOM.EXE"), std::string::npos) << shown;
  EXPECT_NE(shown.find("12345"), std::string::npos) << shown;
  EXPECT_EQ(console_.hand_overs, 1);

  EXPECT_EQ(run("dir nothing.here /b"), "File not found\n");
  EXPECT_EQ(run("dir /w"), "Invalid switch - /W\n");
  expect_terminal_returned();
}

TEST_F(Commands, DelRemovesOnlyWhatMatches) {
  tree_.file("game/184rvls.tmp");
  tree_.file("game/other.TMP");
  tree_.file("game/keep.wad");
  tree_.file("game/sub/inner.tmp");
  tree_.dir("game/folder.tmp");
  tree_.file("game/.hidden.tmp");

  run("del 184rvls.tmp");
  EXPECT_FALSE(tree_.exists("game/184rvls.tmp"));
  EXPECT_TRUE(tree_.exists("game/other.TMP"));

  run("DEL *.tmp");
  EXPECT_FALSE(tree_.exists("game/other.TMP"));
  EXPECT_TRUE(tree_.exists("game/keep.wad"));
  EXPECT_TRUE(tree_.exists("game/sub/inner.tmp"));
  EXPECT_TRUE(tree_.exists("game/folder.tmp"));
  EXPECT_TRUE(tree_.exists("game/.hidden.tmp"));

  EXPECT_EQ(run("del missing.tmp"), "File not found\n");
  EXPECT_EQ(run("del folder.tmp"), "File not found\n");
  EXPECT_TRUE(tree_.exists("game/folder.tmp"));
  EXPECT_EQ(run("del"), "Required parameter missing\n");
  EXPECT_EQ(run("erase C:\\game\\sub\\INNER.TMP"), "File not found\n");
  run("erase C:\\game\\sub\\inner.tmp");
  EXPECT_FALSE(tree_.exists("game/sub/inner.tmp"));
  expect_terminal_returned();
}

// DIR takes a name spelled exactly as it stands at its word, other spellings only when it is
// not there. DEL of one name deletes that name or nothing: the user's own "184RVLS.TMP"
// outlives "del 184rvls.tmp" also when "184rvls.tmp" is gone or is not a file.
TEST_F(Commands, OneExactNameLeavesItsOtherSpellingsAlone) {
  tree_.file("game/DOOM.EXE");
  tree_.file("game/doom.exe");
  run("dir DOOM.EXE /b > list.tmp");
  EXPECT_EQ(tree_.read("game/list.tmp"), "DOOM.EXE\n");
  run("dir Doom.Exe /b > list.tmp");
  EXPECT_EQ(lines_of(tree_.read("game/list.tmp")).size(), 2U);

  tree_.file("game/184rvls.tmp");
  tree_.file("game/184RVLS.TMP", "the user's own");
  run("del 184rvls.tmp");
  EXPECT_FALSE(tree_.exists("game/184rvls.tmp"));
  EXPECT_EQ(tree_.read("game/184RVLS.TMP"), "the user's own");
  EXPECT_EQ(run("del 184rvls.tmp"), "File not found\n");  // only another spelling is there
  std::filesystem::create_symlink(tree_.path("nowhere"), tree_.path("game/184rvls.tmp"));
  EXPECT_EQ(run("del 184rvls.tmp"), "File not found\n");  // a link to nothing
  tree_.dir("game/184rvls.tmp.d");
  std::filesystem::remove(tree_.path("game/184rvls.tmp"));
  std::filesystem::rename(tree_.path("game/184rvls.tmp.d"), tree_.path("game/184rvls.tmp"));
  EXPECT_EQ(run("del 184rvls.tmp"), "File not found\n");  // a directory
  EXPECT_EQ(tree_.read("game/184RVLS.TMP"), "the user's own");
  run("del *.TMP");  // a wildcard matches without regard to case
  EXPECT_FALSE(tree_.exists("game/184RVLS.TMP"));
  expect_terminal_returned();
}

TEST_F(Commands, ClsClearsTheScreen) {
  run("CLS");
  run("cls");
  EXPECT_EQ(console_.clears, 2);
  EXPECT_EQ(console_.hand_overs, 0);
}

TEST_F(Commands, ProgramArgumentsArriveAsSplit) {
  recorder("game/DOOM.EXE", "args.log");
  const std::string host_game = tree_.path("game");
  struct Case {
    std::string command;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"DOOM -WARP 2 5 -SKILL 4 -DEVPARM -FAST -TURBO  150 ",
       {"-WARP", "2", "5", "-SKILL", "4", "-DEVPARM", "-FAST", "-TURBO", "150"}},
      {"DOOM -FILE \"my wad;touch PWNED.txt\" -FAST", {"-FILE", "my wad;touch PWNED.txt", "-FAST"}},
      {"DOOM \"a|b>c<d\" \"$(touch PWNED.txt)\"", {"a|b>c<d", "$(touch PWNED.txt)"}},
      {"DOOM a\"b c\"d \"\" e", {"ab cd", "", "e"}},
      {"DOOM -FILE C:\\wads\\x.wad d:maps\\e1.wad -CONFIG C:\\game\\My.cfg",
       {"-FILE", tree_.path("wads/x.wad"), tree_.path("volume/maps/e1.wad"), "-CONFIG",
        host_game + "/My.cfg"}},
      {"DOOM -PLAYDEMO DEMO1 Q:\\x /b", {"-PLAYDEMO", "DEMO1", "Q:\\x", "/b"}},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run(c.command), "") << c.command;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ran\n");
    const Lines log = lines_of(tree_.read("args.log"));
    ASSERT_FALSE(log.empty()) << c.command;
    EXPECT_EQ(log.front(), host_game) << "runs in the current directory";
    EXPECT_EQ(arguments("args.log"), c.expected) << c.command;
  }
  EXPECT_FALSE(tree_.exists("game/PWNED.txt"));
  EXPECT_EQ(console_.hand_overs, static_cast<int>(cases.size()));
  expect_terminal_returned();
}

TEST_F(Commands, ProgramsAreFoundInTheCurrentDirectoryThenOnPath) {
  const std::string bin = tree_.dir("bin");
  const std::string other = tree_.dir("other bin");
  recorder("game/doom2.exe", "doom2.log");
  // A file named as the bare command word stands before the program: a data file, and a
  // program that is not the one meant.
  tree_.file("game/doom2", "not a program");
  recorder("game/setup", "setup-bare.log");
  recorder("game/SETUP.EXE", "setup-here.log");
  recorder("bin/setup.exe", "setup-path.log");
  recorder("bin/tool.com", "tool-com.log");
  recorder("bin/TOOL.EXE", "tool-exe.log");
  recorder("other bin/Plain", "plain.log");
  recorder("bin/named.bat", "named.log");
  tree_.dir("bin/folder.exe");
  const std::map<std::string, std::string> environment{{"PATH", bin + ":" + other}};

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DOOM2", "doom2.log"},       // .EXE added, case ignored, never the bare name
      {"SETUP", "setup-here.log"},  // the current directory comes first
      {"tool", "tool-com.log"},     // .COM before .EXE
      {"NAMED.BAT", "named.log"},
      {"C:\\bin\\TOOL.EXE x", "tool-exe.log"},  // a DOS path searches only there
  };
  for (const auto& [command, log] : cases) {
    EXPECT_EQ(run(command, environment), "") << command;
    EXPECT_TRUE(tree_.exists(log)) << command;
  }
  EXPECT_EQ(arguments("tool-exe.log"), Lines{"x"});

  // A DOS-style PATH: drive paths separated by ';'.
  EXPECT_EQ(run("TOOL", {{"PATH", "C:\\nowhere;C:\\bin"}}), "");
  EXPECT_FALSE(tree_.exists("setup-bare.log"));
  EXPECT_EQ(run("plain", environment), "Bad command or file name\n");   // only the bare name
  EXPECT_EQ(run("named", environment), "Bad command or file name\n");   // has no .COM or .EXE
  EXPECT_EQ(run("folder", environment), "Bad command or file name\n");  // a directory
  EXPECT_EQ(run("plain"), "Bad command or file name\n");                // no PATH at all
  expect_terminal_returned();
}

TEST_F(Commands, ProgramsThatCannotRunSaySoAndReturn) {
  tree_.file("game/OLDGAME.EXE", std::string("MZ\x90\0\3\0\0\0", 8), 0755);
  tree_.file("game/NOTEXEC.EXE", "#!/bin/sh\ntouch ran\n", 0644);
  for (const char* name : {"OLDGAME", "NOTEXEC.EXE"}) {
    const std::string said = run(name);
    EXPECT_NE(said.find("cannot be run on this system"), std::string::npos) << said;
    EXPECT_NE(said.find("COMSPEC"), std::string::npos) << said;
  }
  EXPECT_FALSE(tree_.exists("game/ran"));
  // The caller learns what was said; a program that ran, or a built-in command, clears it.
  recorder("game/FINE.EXE", "fine.log");
  Interpreter interpreter(files_, console_, {});
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const std::vector<std::pair<std::string, std::string>> said = {
      {"NODOOM", "Bad command or file name"},
      {"FINE", ""},
      {"OLDGAME", "OLDGAME.EXE cannot be run on this system"},
      {"CLS", ""},
      {"FINE < missing.txt", "File not found"},
  };
  for (const auto& [command, start_error] : said) {
    interpreter.run(command);
    EXPECT_EQ(interpreter.start_error().substr(0, start_error.size()), start_error) << command;
    if (start_error.empty()) {
      EXPECT_EQ(interpreter.start_error(), "") << command;
    }
  }
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run("NODOOM -WARP 1"), "Bad command or file name\n");
  EXPECT_EQ(run("\"\""), "Bad command or file name\n");
  expect_terminal_returned();
}

TEST_F(Commands, RedirectionAndPipesOfPrograms) {
  recorder("game/REC.EXE", "rec.log");
  EXPECT_EQ(run("REC one > out.txt"), "");
  EXPECT_EQ(tree_.read("game/out.txt"), "ran\n");
  EXPECT_EQ(arguments("rec.log"), Lines{"one"});

  std::filesystem::remove(tree_.path("rec.log"));
  EXPECT_NE(run("REC a | REC b").find("Pipes are not supported"), std::string::npos);
  EXPECT_EQ(run("REC a >"), "Syntax error\n");
  EXPECT_FALSE(tree_.exists("rec.log"));  // neither line ran anything
  expect_terminal_returned();
}

TEST_F(Commands, CtrlCWhileAChildRunsIsTheChildsAlone) {
  // The child interrupts its parent as a Ctrl+C on the terminal would: the launcher waits on,
  // and afterwards its own handling of the signals is back.
  tree_.file("game/INTERRUPT.EXE",
             "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\ngrep '^SigIgn:' /proc/$$/status > '" +
                 tree_.path("ignored.log") + "'\n",
             0755);
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  EXPECT_EQ(run("INTERRUPT"), "");
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
  // The child itself starts with both signals at their defaults.
  const std::string ignored = tree_.read("ignored.log");
  ASSERT_TRUE(ignored.starts_with("SigIgn:")) << ignored;
  const unsigned long mask = std::stoul(ignored.substr(7), nullptr, 16);
  EXPECT_EQ(mask & ((1ul << (SIGINT - 1)) | (1ul << (SIGQUIT - 1))), 0ul);
}

TEST_F(Commands, ComspecGetsSlashCAndTheCommandAsTwoArguments) {
  const std::string shell = recorder("bin/command.sh", "comspec.log");
  const std::string command = "dir DOOM.EXE /b > 184rvls.tmp";
  ::testing::internal::CaptureStdout();
  run(command, {{"COMSPEC", shell}});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(arguments("comspec.log"), (Lines{"/C", command}));
  EXPECT_EQ(lines_of(tree_.read("comspec.log")).front(), tree_.path("game"));
  EXPECT_FALSE(tree_.exists("game/184rvls.tmp"));  // the built-in did not run it

  ::testing::internal::CaptureStdout();
  run("DOOM -FILE \"a b.wad\"  -DEVPARM ", {{"COMSPEC", "C:\\bin\\command.sh"}});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(arguments("comspec.log"), (Lines{"/C", "DOOM -FILE \"a b.wad\"  -DEVPARM "}));
  EXPECT_EQ(console_.hand_overs, 2);
  expect_terminal_returned();
}

TEST_F(Commands, ComspecRefusesACommandLongerThan124Characters) {
  const std::string shell = recorder("bin/command.sh", "comspec.log");
  const std::map<std::string, std::string> environment{{"COMSPEC", shell}};
  Interpreter interpreter(files_, console_, environment);
  EXPECT_EQ(interpreter.limit(), 124u);
  const std::string fits = "DOOM " + std::string(119, 'x');
  const std::string too_long = fits + "y";
  EXPECT_TRUE(interpreter.fits(fits));
  EXPECT_FALSE(interpreter.fits(too_long));

  try {
    interpreter.run(too_long);
    ADD_FAILURE() << "a 125-character command ran";
  } catch (const CommandTooLong& error) {
    EXPECT_EQ(error.length(), 125u);
    EXPECT_EQ(error.limit(), 124u);
  }
  EXPECT_FALSE(tree_.exists("comspec.log"));
  EXPECT_EQ(console_.hand_overs, 0);

  ::testing::internal::CaptureStdout();
  interpreter.run(fits);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(arguments("comspec.log"), (Lines{"/C", fits}));

  const Interpreter builtin(files_, console_, {});
  EXPECT_GT(builtin.limit(), 124u);
  EXPECT_TRUE(builtin.fits(too_long));
}

TEST_F(Commands, ComspecThatCannotBeStarted) {
  EXPECT_THROW(run("CLS", {{"COMSPEC", tree_.path("bin/missing.com")}}), InterpreterFailed);
  tree_.file("bin/DOSCMD.COM", std::string("MZ\0\0", 4), 0755);
  EXPECT_THROW(run("CLS", {{"COMSPEC", "C:\\bin\\DOSCMD.COM"}}), InterpreterFailed);
  EXPECT_EQ(console_.clears, 0);
  expect_terminal_returned();
}

// What the shell form of a command starts is what running the command starts: the same
// program, in the same directory, with the same arguments, for names that sh would otherwise
// read as its own (quotes, "$", "|", blanks, an empty word), through PATH and through COMSPEC.
TEST_F(Commands, TheShellFormStartsWhatTheCommandStarts) {
  const std::vector<std::string> logs = {"doom.log", "com.log", "exe.log", "comspec.log"};
  recorder("game/DOOM.EXE", "doom.log");
  recorder("bin/tool.com", "com.log");
  recorder("bin/TOOL.EXE", "exe.log");
  const std::string shell = recorder("bin/command.sh", "comspec.log");
  // Which program ran, where, with what; the logs are taken away for the next run.
  const auto ran = [&] {
    std::map<std::string, std::string> seen;
    for (const std::string& log : logs) {
      if (!tree_.exists(log)) continue;
      seen[log] = tree_.read(log);
      std::filesystem::remove(tree_.path(log));
    }
    return seen;
  };
  const std::map<std::string, std::string> on_path{{"PATH", tree_.path("bin")}};
  struct Case {
    std::string command;
    std::map<std::string, std::string> environment;
  };
  const std::vector<Case> cases = {
      {"DOOM -WARP 2 5 -SKILL 4 -DEVPARM -FAST -TURBO  150 ", {}},
      {"DOOM -FILE \"C:\\wads\\it's $HOME.wad\" d:maps\\e1.wad -CONFIG C:\\game\\My.cfg", {}},
      {"DOOM \"$(touch PWNED.txt)\" \"a|b>c<d\" a\"b c\"d \"\" e `x` \\ ';' Q:\\x", {}},
      {"tool x", on_path},
      {"C:\\bin\\TOOL.EXE y", on_path},
      {"DOOM -FILE \"a b.wad\"  -DEVPARM ", {{"COMSPEC", shell}}},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run(c.command, c.environment), "") << c.command;
    ::testing::internal::GetCapturedStdout();
    const std::map<std::string, std::string> by_interpreter = ran();
    ASSERT_EQ(by_interpreter.size(), 1u) << c.command;

    std::string problem;
    const std::optional<ProgramStart> start =
        Interpreter(files_, console_, c.environment).program_start(c.command, problem);
    ASSERT_TRUE(start) << c.command << ": " << problem;
    const std::string script = tree_.file("line.sh", shell_line(*start) + "\n");
    ASSERT_EQ(std::system(("sh '" + script + "' >/dev/null").c_str()), 0) << shell_line(*start);
    EXPECT_EQ(ran(), by_interpreter) << c.command << "\n" << shell_line(*start);
  }
  EXPECT_FALSE(tree_.exists("game/PWNED.txt"));

  std::string problem;
  const Interpreter builtin(files_, console_, {});
  EXPECT_EQ(shell_line(*builtin.program_start("DOOM -WARP 1 1 -DEVPARM ", problem)),
            "(cd '" + tree_.path("game") + "' && exec '" + tree_.path("game/DOOM.EXE") +
                "' '-WARP' '1' '1' '-DEVPARM')");
  EXPECT_EQ(shell_line({"/p", {"/p", "it's", ""}, "/a b"}),
            "(cd '/a b' && exec '/p' 'it'\\''s' '')");
  // What starts no program has no shell form, and says why.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"NOSUCH -DEVPARM", "Bad command or file name"},
      {"dir/b", "the command is not a program's start"},
      {"CLS", "the command is not a program's start"},
      {"DOOM > out.txt", "a command with a redirection is not one program's start"},
      {"DOOM | more",
       "Pipes are not supported by the built-in interpreter; set COMSPEC to an "
       "interpreter that has them"},
  };
  for (const auto& [command, why] : refused) {
    problem.clear();
    EXPECT_FALSE(builtin.program_start(command, problem)) << command;
    EXPECT_EQ(problem, why) << command;
  }
  const Interpreter missing(files_, console_, {{"COMSPEC", "C:\\bin\\none.com"}});
  EXPECT_FALSE(missing.program_start("DOOM", problem));
  EXPECT_EQ(problem, "Cannot find the command interpreter C:\\bin\\none.com named by COMSPEC");
}

}  // namespace
}  // namespace ravlo::dos
