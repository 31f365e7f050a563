// The options dialog: the eleven switches, and the check boxes that open value dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/dialogs/dialog_session.h"

namespace ravlo::dialogs_test {
namespace {

using screen::Key;

// The eleven switches, ticked in an order of their own (some by access key, some by a
// mouse click on the caption), still reach the command line in their fixed order.
TEST(OptionDialog, AllElevenSwitchesReachTheCommandLineInTheirFixedOrder) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('o');
  ASSERT_TRUE(ui.form("OPTION").visible());

  struct Switch {
    char access_key;      // 0: ticked by a click on the caption instead
    const char* caption;  // as shown
  };
  const std::vector<Switch> switches = {
      {'g', "Set Up For Right View"},    {0, "Disable Sound Effects"},
      {'w', "Use Respawning Monsters"},  {0, "Do not use Joy stick"},
      {'s', "Disable Music "},           {0, "No Monsters"},
      {'d', "Disable All Sound"},        {0, "Set Up For Left View"},
      {'t', "Make Monsters shoot Fast"}, {0, "Deathmatch Game"},
      {'a', "Alternate Deathmatch"},
  };
  for (const Switch& s : switches) {
    if (s.access_key != 0) {
      ui.alt(s.access_key);
    } else {
      ASSERT_TRUE(ui.click_text(s.caption)) << s.caption;
    }
    EXPECT_TRUE(ui.shows(std::string("[X] ") + s.caption)) << s.caption << "\n" << ui.screen_text();
  }
  // Finished and opened again: the ticks are still there.
  ui.alt('f');
  EXPECT_FALSE(ui.form("OPTION").visible());
  ui.alt('o');
  for (const Switch& s : switches) EXPECT_TRUE(ui.shows(std::string("[X] ") + s.caption));
  ui.alt('f');

  EXPECT_EQ(run_game(ui),
            "DOOM -DEVPARM -ALTDEATH -DEATHMATCH -FAST -LEFT -NOJOY -NOMONSTERS -NOMUSIC -NOSFX "
            "-NOSOUND -RESPAWN -RIGHT ");
}

TEST(OptionDialog, NomouseAndAClearedSwitchPassNothing) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('o');
  ui.alt('u');
  EXPECT_TRUE(ui.shows("[X] Do Not Use Mouse"));
  ASSERT_TRUE(ui.click_text("Make Monsters shoot Fast"));
  ASSERT_TRUE(ui.click_text("Make Monsters shoot Fast"));
  EXPECT_TRUE(ui.shows("[ ] Make Monsters shoot Fast"));
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM ");
}

// The focus goes from the finish button to "Choose A Config File" and only then to
// "Alternate Deathmatch", although that one is drawn higher up.
TEST(OptionDialog, TabOrderTakesTheConfigFileBoxBeforeAlternateDeathmatch) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('o');
  ui.keys({Key::kTab, Key::kTab});
  ui.type(" ");
  EXPECT_TRUE(ui.shows("[X] Alternate Deathmatch")) << ui.screen_text();
  EXPECT_TRUE(ui.shows("[ ] Choose A Config File"));
  EXPECT_FALSE(ui.form("CONFIG").visible());
}

// Each value dialog comes up only when its box becomes ticked, and a cleared box leaves its
// dialog alone.
TEST(OptionDialog, ValueDialogOpensOnlyWhenItsBoxBecomesTicked) {
  struct Case {
    char access_key;
    const char* caption;
    const char* dialog;
  };
  for (const Case& c :
       {Case{'b', "Set Turbo scale", "TURBO"}, Case{'n', "Number of Net players", "NETPLAY"},
        Case{'o', "Load a Saved Game", "LDGAME"}}) {
    SCOPED_TRACE(c.dialog);
    testing::Ui ui;
    start_for(ui, Game::kDoom);
    forms::Form& dialog = open_from_options(ui, c.access_key, c.dialog);
    EXPECT_EQ(ui.registry().active_form(), &dialog);

    ui.alt('f');  // the dialog's own finish button
    EXPECT_FALSE(dialog.visible());
    EXPECT_EQ(ui.registry().active_form(), &ui.form("OPTION"));
    ui.alt(c.access_key);
    EXPECT_TRUE(ui.shows(std::string("[ ] ") + c.caption));
    EXPECT_FALSE(dialog.visible()) << "clearing the box showed its dialog";

    ui.alt(c.access_key);
    EXPECT_TRUE(dialog.visible()) << "ticking the box again did not show its dialog";
  }
}

TEST(OptionDialog, ClearingTurboLeavesItsDialogUpAndTakesTheSwitchOff) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('o');
  ui.alt('b');
  ASSERT_TRUE(ui.form("TURBO").visible());
  EXPECT_TRUE(ui.shows("Turbo Scale: 1%"));

  // The box still shows below the turbo dialog; a click clears it.
  ASSERT_TRUE(ui.click_text("Set Turbo scale"));
  EXPECT_TRUE(ui.shows("[ ] Set Turbo scale"));
  EXPECT_TRUE(ui.form("TURBO").visible());
  EXPECT_EQ(ui.registry().active_form(), &ui.form("OPTION"));

  ui.alt('f');
  ui.click(66, 2);  // the main window's title line brings it to the front
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM ");
}

TEST(OptionDialog, FinishingOptionsLeavesTheTurboDialogUpWhichBringsOptionsBack) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  ui.alt('o');
  ui.alt('b');
  forms::Form& option = ui.form("OPTION");
  forms::Form& turbo = ui.form("TURBO");
  ASSERT_TRUE(turbo.visible());

  const forms::Rect finish = option["Finishoption"].screen_rect();
  ui.click(finish.left + 1, finish.top + 1);  // below the turbo dialog
  EXPECT_FALSE(option.visible());
  EXPECT_TRUE(turbo.visible());
  EXPECT_EQ(ui.registry().active_form(), &turbo);

  ui.alt('f');
  EXPECT_FALSE(turbo.visible());
  EXPECT_TRUE(option.visible());
  EXPECT_EQ(ui.registry().active_form(), &option);
  EXPECT_TRUE(ui.shows("[X] Set Turbo scale"));
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -TURBO  1 ");
}

// Brings the options dialog to the front by a click on a visible cell of its title line.
void activate_options(testing::Ui& ui) {
  forms::Form& option = ui.form("OPTION");
  const forms::Rect r = option.rect();
  for (int x = r.left; x < r.left + r.width; ++x) {
    if (ui.registry().form_at(x, r.top) == &option) {
      ui.click(x, r.top);
      ASSERT_EQ(ui.registry().active_form(), &option);
      return;
    }
  }
  FAIL() << "the options dialog is hidden entirely\n" << ui.screen_text();
}

// The choosers' file pattern and path record are set on every click of their box, cleared
// or ticked; only a tick shows the chooser.
TEST(OptionDialog, ChooserBoxesPrepareTheirChooserOnEveryClick) {
  struct Case {
    char access_key;
    const char* box;
    const char* chooser;
    const char* file_list;
    const char* pattern;
    const char* dir_list;  // whose path the chooser's Label2 records; nullptr for none
  };
  for (const Case& c : {Case{'c', "configop", "CONFIG", "Configfile", "*.CFG", "configdirec"},
                        Case{'p', "pPlaydemo", "PLAYDEMO", "playdemofile", "*.LMP", "playdemodir"},
                        Case{'r', "rRecord", "RECORD", "recordfile", "*.LMP", nullptr}}) {
    SCOPED_TRACE(c.chooser);
    testing::Ui ui;
    start_for(ui, Game::kDoom);
    forms::Form& chooser = open_from_options(ui, c.access_key, c.chooser);
    EXPECT_EQ(ui.registry().active_form(), &chooser);
    EXPECT_EQ(chooser[c.file_list].pattern(), c.pattern);
    if (c.dir_list) {
      EXPECT_EQ(chooser["Label2"].caption(), chooser[c.dir_list].path());
    }

    // Nothing in the chooser lets the user change these two; spoil them to see them set again.
    chooser[c.file_list].set_pattern("*.*");
    if (c.dir_list) chooser["Label2"].set_caption("stale");
    activate_options(ui);
    ui.alt(c.access_key);  // clears the box
    EXPECT_EQ(ui.form("OPTION")[c.box].value(), 0);
    EXPECT_TRUE(chooser.visible()) << "clearing the box hid its chooser";
    EXPECT_EQ(ui.registry().active_form(), &ui.form("OPTION"));
    EXPECT_EQ(chooser[c.file_list].pattern(), c.pattern);
    if (c.dir_list) {
      EXPECT_EQ(chooser["Label2"].caption(), chooser[c.dir_list].path());
    }

    ui.alt(c.access_key);  // ticked again: the chooser comes to the front
    EXPECT_EQ(ui.registry().active_form(), &chooser);
  }
}

// Check, clear, check: the configuration chooser comes up twice and keeps the file chosen
// the first time, which then reaches the command line.
TEST(OptionDialog, ConfigFileChosenStaysChosenWhenTheBoxIsTickedAgain) {
  testing::Ui ui;
  std::ofstream(ui.root() + "/MY.CFG") << "";
  start_for(ui, Game::kDoom);
  ui.alt('o');
  ui.alt('c');
  forms::Form& config = ui.form("CONFIG");
  ASSERT_TRUE(config.visible());
  ASSERT_TRUE(ui.click_text("MY.CFG"));
  ASSERT_EQ(config["Configfile"].file_name(), "MY.CFG");

  activate_options(ui);
  ui.alt('c');
  ui.alt('c');
  EXPECT_EQ(ui.registry().active_form(), &config);
  EXPECT_EQ(config["Configfile"].pattern(), "*.CFG");
  EXPECT_EQ(config["Configfile"].file_name(), "MY.CFG");

  ui.alt('f');  // the chooser's finish button brings the options dialog back
  ASSERT_EQ(ui.registry().active_form(), &ui.form("OPTION"));
  EXPECT_TRUE(ui.shows("[X] Choose A Config File"));
  ui.alt('f');
  EXPECT_EQ(run_game(ui), "DOOM -DEVPARM -CONFIG C:\\MY.CFG ");
}

}  // namespace
}  // namespace ravlo::dialogs_test
