// Start-up and the main window's buttons, driven through the real forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "launcher/invocation.h"
#include "launcher/program.h"
#include "platform/forms/form.h"
#include "tests/launcher/launcher_session.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {
namespace {

// Start-up must end with the game choice on top: the About window (GETVER) is active with DOOMBUT
// focused, while the main window exists but stays hidden. State is checked twice, on the form
// objects and on the drawn cells, since a form may hold the right values and still be painted
// wrongly.
TEST(StartUp, PreparesTheDialogsAndTheDesktopAndAsksForTheGameFirst) {
  testing::Ui ui;
  start_program(ui);

  forms::Form& main = ui.form("RAVLO");
  forms::Form& about = ui.form("GETVER");
  EXPECT_FALSE(main.visible());
  EXPECT_FALSE(ui.shows("Starting for:")) << ui.screen_text();
  ASSERT_TRUE(about.visible());
  EXPECT_EQ(ui.registry().active_form(), &about);
  // A null focus stops the test here, because the next line reads through the pointer.
  ASSERT_NE(about.focused(), nullptr);
  EXPECT_EQ(about.focused()->name(), "DOOMBUT");

  forms::Form& addfile = ui.form("ADDFILE");
  // Slots 3 to 15 make thirteen labels, and the caption "None" marks a free one. Label2 is not a
  // slot: it shows the current directory.
  for (int slot = 3; slot <= 15; ++slot) {
    EXPECT_EQ(addfile["Label" + std::to_string(slot)].caption(), "None") << slot;
  }
  EXPECT_FALSE(addfile.visible());

  // The skill list is filled although its dialog has not been opened. Index -1 means no choice, so
  // the command carries no -SKILL; row 3, for instance, would give -SKILL 4.
  const forms::Control& skills = ui.form("SKILL")["lstLevel"];
  ASSERT_EQ(skills.list_count(), 5);
  const char* names[] = {"I'M TOO YOUNG TO DIE", "HEY, NOT TOO ROUGH", "HURT ME PLENTY",
                         "ULTRA-VIOLENCE", "NITEMARE"};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(skills.item(row), names[row]);
  EXPECT_EQ(skills.list_index(), -1);
  EXPECT_EQ(skills.selected_text(), "");

  // The desktop: red light shade on black; the About window's title bright white on red.
  const screen::Cell desktop = ui.cell(0, 0);
  // U+2591 is the light shade, the screen's form of the desktop fill 176 in the DOS character set.
  EXPECT_EQ(desktop.glyph, U'\u2591');
  EXPECT_EQ(desktop.fg, 4);
  EXPECT_EQ(desktop.bg, 0);
  const auto [title_x, title_y] = ui.find("About");
  ASSERT_EQ(title_y, 1) << ui.screen_text();
  EXPECT_EQ(ui.cell(title_x, title_y).fg, 15);
  EXPECT_EQ(ui.cell(title_x, title_y).bg, 4);
  EXPECT_TRUE(ui.shows("Ravlo v2.5.a Startup Module"));
  const auto [select_x, select_y] = ui.find("Select Game:");
  // A negative column means that the text was not found, so the test stops before asking for a
  // cell outside the screen.
  ASSERT_GE(select_x, 0);
  EXPECT_EQ(ui.cell(select_x, select_y).fg, 4);
  EXPECT_EQ(ui.cell(select_x, select_y).bg, 0);
}

TEST(StartUp, InformationLinesFitTheirLabels) {
  testing::Ui ui;
  start_program(ui);
  forms::Form& about = ui.form("GETVER");
  // An empty caption would meet the length limit, so it is ruled out first. Finding the whole
  // caption on the screen then shows that the label neither cuts it off nor lies covered.
  for (const char* name : {"Label5", "Label6", "Label7", "Label8", "Label9", "Label10", "Label11",
                           "Label12", "Label13"}) {
    const std::string caption = about[name].caption();
    EXPECT_FALSE(caption.empty()) << name;
    EXPECT_LE(caption.size(), 38u) << name << ": " << caption;
    EXPECT_TRUE(ui.shows(caption)) << name << ": " << caption << "\n" << ui.screen_text();
  }
}

// start_for goes one step further than start_program: it also chooses the game, which closes the
// About window and brings up the main one.
TEST(MainWindow, ShowsTheChosenGame) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  EXPECT_TRUE(ui.shows("Starting for:"));
  EXPECT_TRUE(ui.shows("Run DOOM"));
  EXPECT_EQ(ui.registry().active_form(), &ui.form("RAVLO"));
  EXPECT_FALSE(ui.form("GETVER").visible());
  // Each centred line of the band in its own colours.
  for (const auto& [text, fg] :
       {std::pair{"Ravlo v2.5.a Startup Module", 15}, std::pair{"Starting for:", 14}}) {
    // The number paired with each text is its foreground colour, 15 for bright white and 14 for
    // yellow, both on red (4).
    const auto [x, y] = ui.find(text);
    ASSERT_GE(x, 0) << text;
    EXPECT_EQ(ui.cell(x, y).fg, fg) << text;
    EXPECT_EQ(ui.cell(x, y).bg, 4) << text;
  }
}

TEST(MainWindow, TabGoesThroughTheControlsInTheirOrder) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  forms::Form& main = ui.form("RAVLO");
  std::vector<std::string> order;
  // The name is noted before Tab is pressed, so the first entry is the initial focus. Eight
  // controls need nine rounds: the ninth entry, after eight Tabs, shows that the focus wraps to
  // Command1.
  for (int i = 0; i < 9; ++i) {
    ASSERT_NE(main.focused(), nullptr);
    order.push_back(main.focused()->name());
    ui.key(screen::Key::kTab);
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"Command1", "Command2", "Picture1", "Command3", "Command4",
                                      "runsetup", "Selectskill", "addwad", "Command1"}));
}

TEST(MainWindow, StandsWhereItsLayoutSaysInRedOnWhite) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  const forms::Rect r = ui.form("RAVLO").rect();
  // The order is top, left, height, width. The window thus covers rows 2 to 20 and columns 14 to
  // 68, so row 10 below meets the side of the frame, clear of its corners.
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}),
            (std::vector<int>{2, 14, 19, 55}));
  const screen::Cell frame = ui.cell(14, 10);  // the left frame line
  EXPECT_EQ(frame.fg, 4);
  EXPECT_EQ(frame.bg, 7);
  EXPECT_EQ(ui.cell(13, 10).glyph, U'\u2591');  // the desktop just outside
  const auto [x, y] = ui.find("Ravlo v2.5.a Startup Module");
  EXPECT_EQ(y, 4) << ui.screen_text();  // row 2 + frame + picture frame
}

// The About and main windows name the release that `ravlo --version` prints.
TEST(StartUp, BothWindowsNameTheReleaseOfTheVersionOption) {
  // This title is built from release(), so it follows a new release by itself. The other tests
  // spell out "Ravlo v2.5.a Startup Module" and have to be edited with it.
  const std::string title = "Ravlo v" + std::string(program::release()) + " Startup Module";
  EXPECT_EQ(program::version_text(), "ravlo " + std::string(program::release()) + "\n");
  testing::Ui about;
  start_program(about);
  EXPECT_TRUE(about.shows(title)) << about.screen_text();
  testing::Ui main;
  start_for(main, Game::kDoom);
  EXPECT_TRUE(main.shows(title)) << main.screen_text();
}

// The Exit button asks first; only OK ends the program.
struct ExitCase {
  // Becomes part of the test's name, where GoogleTest accepts no spaces or punctuation.
  const char* name;
  // A plain function pointer, so the lambdas given for it cannot capture anything.
  void (*answer)(testing::Ui&);
  bool ends;
};

class ExitButton : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitButton, EndsOnlyOnOk) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  // Gives the session a choice that could be lost: ticking Fast adds -FAST to the command. The
  // dialog is then hidden so that Alt+X goes to the main window.
  ui.form("OPTION")["Fast"].set_value(1);
  ui.form("OPTION").hide();
  const std::string command_before = program::game_command_line(ui.registry());

  ui.alt('x');  // "E&xit"
  // Without an open box the answer's key or click would land on the main window and prove nothing,
  // so the test stops here.
  ASSERT_TRUE(ui.registry().modal());
  EXPECT_TRUE(ui.shows("! EXIT Ravlo?")) << ui.screen_text();
  EXPECT_TRUE(ui.shows("Termination"));
  GetParam().answer(ui);

  EXPECT_EQ(ui.ended(), GetParam().ends) << ui.screen_text();
  // An ended program is judged by its status and error text; the checks further down are about a
  // session that goes on.
  if (GetParam().ends) {
    EXPECT_EQ(ui.status(), 0);
    EXPECT_EQ(ui.error(), "");
    return;
  }
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_EQ(ui.registry().active_form(), &ui.form("RAVLO"));
  EXPECT_FALSE(ui.shows("! EXIT Ravlo?"));
  EXPECT_EQ(program::game_command_line(ui.registry()), command_before);
  EXPECT_EQ(ui.form("OPTION")["Fast"].value(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExitButton,
    ::testing::Values(
        ExitCase{"Ok", [](testing::Ui& ui) { ui.key(screen::Key::kEnter); }, true},
        ExitCase{"CancelClicked", [](testing::Ui& ui) { ASSERT_TRUE(ui.click_text("Cancel")); },
                 false},
        ExitCase{"Escape", [](testing::Ui& ui) { ui.key(screen::Key::kEscape); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+C asks the Exit button's question wherever the user is; in an open message box (that
// question's own among them) it does nothing, and the box waits for its answer.
TEST(MainWindow, CtrlCAsksTheExitQuestionWhereverTheUserIs) {
  screen::InputEvent ctrl_c = screen::InputEvent::character(U'c');
  ctrl_c.ctrl = true;
  testing::Ui about;
  start_program(about);
  // Kept to compare by address afterwards: Escape must give control back to this very form.
  forms::Form* const about_window = about.registry().active_form();
  about.send(ctrl_c);
  ASSERT_TRUE(about.registry().modal());
  EXPECT_TRUE(about.shows("! EXIT Ravlo?")) << about.screen_text();
  EXPECT_TRUE(about.shows("Termination"));
  about.key(screen::Key::kEscape);
  EXPECT_FALSE(about.ended());
  EXPECT_EQ(about.registry().active_form(), about_window);

  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('o');  // "&Options": a dialog over the main window
  ASSERT_EQ(ui.registry().active_form(), &ui.form("OPTION"));
  ui.send(ctrl_c);
  EXPECT_TRUE(ui.shows("! EXIT Ravlo?")) << ui.screen_text();
  ASSERT_TRUE(ui.click_text("Cancel"));
  // Cancel returns to the dialog that was active when the question came up, not to the main window
  // beneath it.
  EXPECT_EQ(ui.registry().active_form(), &ui.form("OPTION"));
  ui.form("OPTION").hide();
  ui.send(ctrl_c);
  ui.send(ctrl_c);  // the question is already open: no second one over it
  // The message box is a form in the z-order like the others, recognised by its caption. Counting
  // is needed because two boxes in the same place would look like one on the screen.
  const std::vector<forms::Form*>& forms = ui.registry().z_order();
  EXPECT_EQ(
      std::count_if(forms.begin(), forms.end(),
                    [](const forms::Form* f) { return f->self().caption() == "Termination"; }),
      1);
  ui.key(screen::Key::kEnter);  // OK
  EXPECT_TRUE(ui.ended());
  EXPECT_EQ(ui.status(), 0);
}

TEST(MainWindow, MapButtonOpensTheGamesMapDialog) {
  for (const auto& [game, shown, not_shown] :
       {std::tuple{Game::kDoom, "MAP", "MAP2"}, std::tuple{Game::kDoom2, "MAP2", "MAP"}}) {
    testing::Ui ui;
    start_for(ui, game);
    ui.alt('m');  // "&Map"
    EXPECT_TRUE(ui.form(shown).visible()) << shown;
    EXPECT_EQ(ui.registry().active_form(), &ui.form(shown));
    // loaded() is asked first, so a map dialog that was never loaded counts as not shown and
    // form() is not called for it.
    EXPECT_FALSE(ui.registry().loaded(not_shown) && ui.form(not_shown).visible()) << not_shown;
    EXPECT_TRUE(ui.form("RAVLO").visible());
  }
}

TEST(MainWindow, OptionsAndSkillButtonsOpenTheirDialogsOverTheMainWindow) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('o');  // "&Options"
  EXPECT_EQ(ui.registry().active_form(), &ui.form("OPTION"));
  ui.alt('f');  // "&Finished"
  EXPECT_FALSE(ui.form("OPTION").visible());
  ui.alt('k');  // "S&kill"
  EXPECT_EQ(ui.registry().active_form(), &ui.form("SKILL"));
  EXPECT_TRUE(ui.form("RAVLO").visible());
}

TEST(MainWindow, AddPwadTwiceRecordsTheSamePathAndKeepsTheSlots) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  forms::Form& addfile = ui.form("ADDFILE");

  ui.alt('a');  // "&Add PWAD"
  ASSERT_TRUE(addfile.visible());
  // Read from the directory control rather than spelled out, as it depends on where the session
  // runs.
  const std::string path = addfile["Dir1"].path();
  EXPECT_EQ(addfile["Label2"].caption(), path);
  EXPECT_EQ(addfile["File1"].pattern(), "*.WAD");
  ui.alt('f');  // "&Finished"
  ASSERT_FALSE(addfile.visible());

  addfile["Label3"].set_caption("E1.WAD");
  // A wrong path is put in on purpose. If opening the dialog again did not copy the directory into
  // Label2, the old caption would still be right and the check below would miss it.
  addfile["Label2"].set_caption("C:\\SOMEWHERE\\ELSE");
  ui.alt('a');
  ASSERT_TRUE(addfile.visible());
  EXPECT_EQ(addfile["Dir1"].path(), path);
  EXPECT_EQ(addfile["Label2"].caption(), path);
  EXPECT_EQ(addfile["Label3"].caption(), "E1.WAD");
  EXPECT_EQ(addfile["Label4"].caption(), "None");
}

// Through the real interpreter: SETUP.EXE is a script in the game directory that notes it ran.
TEST(MainWindow, RunSetupHandsTheScreenOverAndComesBackUnchanged) {
  // Declared before the Ui, so the directory is removed only after the session has been destroyed.
  testing::TempDir root;
  // The script writes its argument count to an absolute host path, so the file's existence proves
  // that it ran and "0" that nothing was passed, whatever the current directory was.
  write_script(root, "SETUP.EXE", "#!/bin/sh\necho \"$#\" > '" + root.path() + "/setup-ran'\n");
  testing::Ui ui(real_interpreter_options(root));
  start_for(ui, Game::kDoom2);
  ui.form("OPTION")["Fast"].set_value(1);
  ui.form("OPTION").hide();
  ui.form("SKILL")["lstLevel"].set_list_index(2);
  ui.alt('m');  // the mission dialog, left open over the main window
  // From no selection (-1), Down goes to row 0, which the command passes as -WARP 01.
  ui.key(screen::Key::kDown);
  ASSERT_EQ(ui.form("MAP2")["map2list"].list_index(), 0);
  const std::string command_before = program::game_command_line(ui.registry());

  // The mission dialog is the active form, so the main window's button is clicked. The click goes
  // to the button's middle cell, which the dialog must leave uncovered.
  click_control(ui, ui.form("RAVLO")["runsetup"]);

  ASSERT_FALSE(ui.ended()) << ui.error();
  EXPECT_EQ(read_file(root.path() + "/setup-ran"), "0\n");  // run with no arguments
  // One suspend that is no longer in force means that the screen was handed over once and taken
  // back.
  EXPECT_EQ(ui.backend().suspends(), 1);
  EXPECT_FALSE(ui.backend().suspended());
  EXPECT_FALSE(ui.registry().screen_hidden());
  EXPECT_TRUE(ui.form("RAVLO").visible());
  EXPECT_TRUE(ui.form("MAP2").visible());
  EXPECT_EQ(ui.form("MAP2")["map2list"].list_index(), 0);
  EXPECT_EQ(program::game_command_line(ui.registry()), command_before);
  // Running a game leaves the desktop at fill 219 in black; after setup the usual shade 176 must
  // still be there.
  EXPECT_EQ(ui.registry().desktop().fill, 176);
  EXPECT_TRUE(ui.shows("Starting for:"));
  EXPECT_TRUE(ui.shows("Doom II Missions")) << ui.screen_text();
}

// A setup program that cannot be started: the interpreter's message stands in a box over the
// bare desktop, and the forms come back, unchanged, once it is answered.
TEST(MainWindow, RunSetupThatCannotStartSaysWhyBeforeTheFormsComeBack) {
  struct Case {
    const char* what;
    // Passed on as a null-terminated string, so contents with a zero byte would be cut short
    // there.
    const char* setup_exe;  // its contents, or nullptr for none
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr, "Bad command or file name"},
      {"a DOS program", "MZ\x90", "SETUP.EXE cannot be run on this system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir root;
    if (c.setup_exe) write_file(root.path() + "/SETUP.EXE", c.setup_exe);
    testing::Ui ui(real_interpreter_options(root));
    start_for(ui, Game::kDoom);
    ui.alt('o');  // the options dialog, left open
    // Clicking a text of the main window makes it active while the options dialog stays open, so
    // that Alt+S reaches Run Setup.
    ui.click_text("Starting for:");
    ASSERT_TRUE(ui.form("RAVLO").active());

    ui.alt('s');  // "Run &Setup"
    ASSERT_FALSE(ui.ended()) << ui.error();
    ASSERT_TRUE(ui.registry().modal()) << ui.screen_text();
    EXPECT_TRUE(ui.shows(c.message)) << ui.screen_text();
    EXPECT_TRUE(ui.shows("SETUP.EXE")) << ui.screen_text();
    // While the box waits, neither window's text may show: the forms return only after the answer.
    // The backend is already resumed by then, as the box itself needs the screen.
    EXPECT_FALSE(ui.shows("Startup Module")) << ui.screen_text();
    EXPECT_FALSE(ui.shows("Options")) << ui.screen_text();
    EXPECT_FALSE(ui.backend().suspended());
    ui.key(screen::Key::kEnter);
    EXPECT_FALSE(ui.registry().modal());
    EXPECT_FALSE(ui.registry().screen_hidden());
    EXPECT_TRUE(ui.shows("Startup Module")) << ui.screen_text();
    EXPECT_TRUE(ui.form("OPTION").visible());
    // The main window must be active again, not merely visible, with the options dialog still open
    // as before.
    EXPECT_TRUE(ui.form("RAVLO").active());
    ui.alt('k');  // "S&kill": the main window answers again
    EXPECT_TRUE(ui.form("SKILL").visible()) << ui.screen_text();
  }
}

// An interpreter named by COMSPEC that is gone since the start: Run Setup says so in a box,
// and the forms come back with every choice, instead of the program ending.
TEST(MainWindow, RunSetupWithoutAnInterpreterSaysSoAndKeepsTheChoices) {
  testing::TempDir root;
  testing::TempDir bin;
  // Answers just what start-up asks of an interpreter, whose command comes as the second argument:
  // "dir" writes a listing that names DOOM.EXE to the temporary file, "del" removes that file. The
  // game is therefore found without a DOOM.EXE in the directory.
  const std::string interpreter =
      write_script(bin, "command.sh",
                   "#!/bin/sh\ncase \"$2\" in dir*) printf 'DOOM.EXE\\r\\n' > '" + root.path() +
                       "/184rvls.tmp';; del*) rm -f '" + root.path() + "/184rvls.tmp';; esac\n");
  testing::UiOptions options = real_interpreter_options(root);
  options.environment = {{"COMSPEC", interpreter}};
  testing::Ui ui(options);
  start_for(ui, Game::kDoom);
  ui.form("OPTION")["Fast"].set_value(1);
  const std::string command_before = program::game_command_line(ui.registry());
  // Removed only now, because choosing the game in start_for still needs the interpreter's
  // listing.
  std::filesystem::remove(interpreter);

  ui.alt('s');  // "Run &Setup"
  ASSERT_FALSE(ui.ended()) << ui.error();
  ASSERT_TRUE(ui.registry().modal()) << ui.screen_text();
  EXPECT_TRUE(ui.shows("Cannot find the command interpreter")) << ui.screen_text();
  ui.key(screen::Key::kEnter);
  EXPECT_FALSE(ui.registry().modal());
  EXPECT_FALSE(ui.registry().screen_hidden());
  EXPECT_TRUE(ui.form("RAVLO").active());
  // The equal command shows that the choices survived, -FAST among them.
  EXPECT_EQ(program::game_command_line(ui.registry()), command_before);
}

}  // namespace
}  // namespace ravlo::launcher_test
