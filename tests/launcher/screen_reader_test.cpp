// The screen-reader mode through the whole program: after each key the forms say one short
// utterance, in the order GUI screen readers use (name, role, state, position), and nothing
// else; a form that opens says its caption first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/launcher/launcher_session.h"

namespace ravlo::launcher_test {
namespace {

using screen::Key;
using testing::Ui;

// One leg of a road through the program: expect_road calls `keys` on the running session, then
// compares what was spoken last with `heard`. Steps aren't independent, as each starts from the
// focus, open form and choices the one before left behind.
struct Step {
  std::string what;  // the keys, for the failure message
  std::function<void(Ui&)> keys;
  // The whole utterance, compared exactly. A step of several keys names only what is heard after
  // the last one: "Tab x4" from control 1 of 19 expects control 5 and says nothing of 2 to 4.
  std::string heard;
};

// Sends the key as `count` separate presses, so each one moves the focus or value by its own step;
// a count of zero sends nothing.
void times(Ui& ui, int count, Key key) {
  for (int i = 0; i < count; ++i) ui.key(key);
}

// A game directory C:\DOOM with two WADs and a subdirectory WADS of four directories.
std::string make_game_directory(const std::string& root) {
  const std::string game = root + "/DOOM";
  // create_directories makes the missing parents too, so DOOM and WADS exist before the files
  // below are written. The four names are heard as a count: opening WADS turns "3 of 3" into "3 of
  // 7".
  for (const char* dir : {"/WADS/A", "/WADS/B", "/WADS/C", "/WADS/D"}) {
    std::filesystem::create_directories(game + dir);
  }
  write_file(game + "/DOOM.EXE", "MZ");
  // The two WADs give the external WAD list its "2 items", with ALPHA.WAD as the first row. A
  // further WAD here would change the counts the road expects.
  write_file(game + "/ALPHA.WAD", "");
  write_file(game + "/BRAVO.WAD", "");
  return game;
}

// The screen-reader mode with drive C: at `root` and `current` the current directory.
testing::UiOptions reading_in(const std::string& root, const std::string& current) {
  testing::UiOptions options;
  // C: is the only drive, which is why the opened drive list says "1 of 1".
  options.drives = {{'C', root, ""}};
  options.current_directory = current;
  options.screen_reader = true;
  return options;
}

// Stops at the first wrong utterance, since later steps would start from the wrong place.
// ASSERT_EQ returns from this function only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to end the test as well.
void expect_road(Ui& ui, const std::vector<Step>& road) {
  for (const Step& step : road) {
    step.keys(ui);
    ASSERT_EQ(ui.spoken(), step.heard) << "after " << step.what << "\n" << ui.screen_text();
  }
}

TEST(ScreenReader, EveryStepOfTheTypicalRoadIsOneUtterance) {
  // Declared before the Ui, and so destroyed after it: the directory behind drive C: outlasts the
  // session that uses it.
  testing::TempDir root;
  const std::string game = make_game_directory(root.path());
  Ui ui(reading_in(root.path(), game));
  start_program(ui);
  EXPECT_EQ(ui.spoken(),
            "About dialog. Ravlo v2.5.a Startup Module. For use with: DOOM or DOOM II by the "
            "Ravlo developers. Sets up the game's launch options in a few dialogs, then runs the "
            "game. Tab, Shift+Tab: go from control to control; Alt+letter: the bright one. "
            "Space, Enter or the mouse: press. Start Ravlo in the game's directory: DOOM.EXE or "
            "DOOM2.EXE must be there. Choose the game below to go on. Select Game: DOOM, "
            "button, 1 of 2");
  // These two build the `keys` of a step. The inner lambdas capture by value because they run
  // later, inside expect_road, when the parameters of the outer call are gone.
  const auto alt = [](char letter) { return [letter](Ui& u) { u.alt(letter); }; };
  const auto key = [](Key k, int count = 1) { return [k, count](Ui& u) { times(u, count, k); }; };
  // The road also makes the choices that the command line at the end is checked for, so adding or
  // reordering steps can change it. Scroll bar values follow from the presses: End goes to 255 and
  // 105 times Left brings it to 150. Adding ALPHA.WAD twice and removing slot 2 leaves it once.
  ASSERT_NO_FATAL_FAILURE(expect_road(
      ui,
      {
          {"Alt+D", alt('d'), "Ravlo window. Run DOOM, button, 1 of 8"},
          {"Tab", key(Key::kTab), "Exit, button, 2 of 8"},
          {"Tab", key(Key::kTab), "Ravlo v2.5.a Startup Module. Starting for: DOOM, group, 3 of 8"},
          {"Tab", key(Key::kTab), "Options, button, 4 of 8"},
          {"Enter", key(Key::kEnter), "Options dialog. Finished, button, 1 of 19"},
          {"Tab x4", key(Key::kTab, 4),
           "Make Monsters shoot Fast, check box, not checked, 5 of 19"},
          {"Space", [](Ui& u) { u.type(" "); }, "checked"},
          {"Space", [](Ui& u) { u.type(" "); }, "not checked"},
          {"Alt+T", alt('t'), "checked"},  // its own access key: the same control, ticked
          {"Alt+B", alt('b'), "Turbo dialog. Finished, button, 1 of 3"},
          {"Tab", key(Key::kTab), "Turbo Scale, scroll bar, 1 per cent, 2 of 3"},
          {"End", key(Key::kEnd), "255 per cent"},
          {"Left x105", key(Key::kLeft, 105), "150 per cent"},
          {"Alt+F", alt('f'), "Options dialog. Set Turbo scale, check box, checked, 19 of 19"},
          {"Alt+F", alt('f'), "Ravlo window. Options, button, 4 of 8"},
          {"Alt+M", alt('m'), "Map dialog. Finished, button, 1 of 3"},
          {"Alt+T", alt('t'), "The Shores of Hell, option button, selected, 2 of 3"},
          {"Down", key(Key::kDown), "Inferno, option button, selected, 3 of 3"},
          {"Up", key(Key::kUp), "The Shores of Hell, option button, selected, 2 of 3"},
          {"Shift+Tab", [](Ui& u) { u.shift(Key::kBackTab); },
           "Maps, list, nothing selected, 9 items"},
          {"Down", key(Key::kDown), "E2M1: Deimos Anomaly, 1 of 9"},
          {"Down x4", key(Key::kDown, 4), "E2M5: Command Center, 5 of 9"},
          {"Alt+F", alt('f'), "Ravlo window. Map, button, 5 of 8"},
          {"Alt+K", alt('k'), "Skill dialog. Skill Level, list, nothing selected, 5 items"},
          {"Down x4", key(Key::kDown, 4), "ULTRA-VIOLENCE, 4 of 5"},
          {"Alt+F", alt('f'), "Ravlo window. Skill, button, 7 of 8"},
          {"Alt+A", alt('a'), "External WAD dialog. Files, list, nothing selected, 2 items"},
          {"Down", key(Key::kDown), "ALPHA.WAD, 1 of 2"},
          {"Alt+C", alt('c'), "Add, button, 7 of 7. Slot 1, ALPHA.WAD"},
          {"Space", [](Ui& u) { u.type(" "); }, "Slot 2, ALPHA.WAD"},
          {"R", [](Ui& u) { u.type("r"); }, "Remove, button, 6 of 7. Slot 2, None"},
          {"Shift+Tab", [](Ui& u) { u.shift(Key::kBackTab); },
           "WAD slots, group, Slot 1, ALPHA.WAD, 5 of 7"},
          {"Shift+Tab x2", [](Ui& u) { u.shift(Key::kBackTab), u.shift(Key::kBackTab); },
           "Directories, list, C:\\DOOM, directory, 2 of 3"},
          {"Down", key(Key::kDown), "C:\\DOOM\\WADS, directory, 3 of 3"},
          {"Enter", key(Key::kEnter), "C:\\DOOM\\WADS, directory, 3 of 7"},
          {"Down", key(Key::kDown), "C:\\DOOM\\WADS\\A, directory, 4 of 7"},
          {"Shift+Tab", [](Ui& u) { u.shift(Key::kBackTab); }, "Drive, drive list, C:, 2 of 7"},
          {"Down", key(Key::kDown), "Drive, drive list, expanded, C:, 1 of 1"},
          {"Escape", key(Key::kEscape), "Drive, drive list, C:, 2 of 7"},
          {"Alt+F", alt('f'), "Ravlo window. Add PWAD, button, 8 of 8"},
          {"Alt+X", alt('x'), "Termination. ! EXIT Ravlo? OK, button"},
          {"Tab", key(Key::kTab), "Cancel, button"},
          {"Enter", key(Key::kEnter), "Ravlo window. Exit, button, 2 of 8"},
          {"Alt+S", alt('s'), "Ravlo window. Run Setup, button, 6 of 8"},
      }));
  // Checked before run_game, while the last recorded command is still the one from the Alt+S step.
  EXPECT_EQ(ui.commands().back(), "SETUP.EXE");
  // The cells are drawn as ever: the mode adds the words, the back end chooses to show them.
  EXPECT_TRUE(ui.shows("Starting for:"));
  // Ties the spoken choices to their effect: The Shores of Hell and its fifth map give "-WARP 2
  // 5", the fourth skill "-SKILL 4", the ticked box "-FAST". The comparison is exact, with two
  // blanks before 150 and one at the end.
  EXPECT_EQ(run_game(ui), "DOOM -FILE ALPHA.WAD -WARP 2 5 -SKILL 4 -DEVPARM -FAST -TURBO  150 ");
}

TEST(ScreenReader, ValueDialogsTextBoxesAndEmptyListsSayWhatTheyHold) {
  testing::TempDir root;
  const std::string game = make_game_directory(root.path());
  // The only demo, heard as "1 item" in the singular.
  write_file(game + "/DEMO1.LMP", "");
  Ui ui(reading_in(root.path(), game));
  start_program(ui);
  // Leaves the About window for the main one, where the road below begins; what is said on the way
  // isn't checked here.
  ui.alt('d');
  const auto alt = [](char letter) { return [letter](Ui& u) { u.alt(letter); }; };
  const auto key = [](Key k, int count = 1) { return [k, count](Ui& u) { times(u, count, k); }; };
  // Finishing a dialog returns to its check box, whose state tells whether a choice was made: two
  // players or slot 3 leave it checked, the empty configuration list leaves it unchecked.
  ASSERT_NO_FATAL_FAILURE(expect_road(
      ui,
      {
          {"Alt+O", alt('o'), "Options dialog. Finished, button, 1 of 19"},
          {"Alt+N", alt('n'), "Number of Players dialog. Network Players: 1, group, 1 of 3"},
          {"Tab x2", key(Key::kTab, 2), "Network Players, scroll bar, 1, 3 of 3"},
          {"Right", key(Key::kRight), "2"},
          // The group's text follows the value it shows.
          {"Shift+Tab x2", [](Ui& u) { u.shift(Key::kBackTab), u.shift(Key::kBackTab); },
           "Network Players: 2, group, 1 of 3"},
          {"Alt+F", alt('f'), "Options dialog. Number of Net players, check box, checked, 8 of 19"},
          {"Alt+O", alt('o'), "Select Game dialog. Finished, button, 1 of 2"},
          {"Tab", key(Key::kTab), "Game Number, scroll bar, slot 1, 2 of 2"},
          {"Down x2", key(Key::kDown, 2), "slot 3"},
          {"Alt+F", alt('f'), "Options dialog. Load a Saved Game, check box, checked, 7 of 19"},
          // No configuration file here: the list says it is empty.
          {"Alt+C", alt('c'), "Alternate Configuration dialog. Files, list, empty"},
          {"Alt+F", alt('f'),
           "Options dialog. Choose A Config File, check box, not checked, 2 of 19"},
          {"Alt+P", alt('p'), "Select Demo to Play dialog. Files, list, nothing selected, 1 item"},
          {"Down", key(Key::kDown), "DEMO1.LMP, 1 of 1"},
          {"Alt+F", alt('f'),
           "Options dialog. Play A Saved Demo File, check box, checked, 15 of 19"},
          {"Alt+R", alt('r'), "Record Demo dialog. Demo name, text box, *.LMP, 1 of 2"},
          {"typing", [](Ui& u) { u.type("run"); }, "Demo name, text box, run, 1 of 2"},
          {"Left", key(Key::kLeft), "Demo name, text box, run, 1 of 2"},
      }));
  // The cursor stands on the text box's caret in the words, and shows there.
  const screen::Frame frame = ui.backend().frame();
  // `words` is optional, so it must be known to be there before the lines below dereference it.
  ASSERT_TRUE(frame.words);
  // The caret counts from the start of the utterance, not of the text box. Typing "run" puts it
  // after the "n" and Left moves it back one, so it stands after "Demo name, text box, ru", at 23.
  EXPECT_EQ(frame.words->caret, static_cast<int>(std::string("Demo name, text box, ru").size()));
  EXPECT_TRUE(frame.words->caret_visible);
}

TEST(ScreenReader, AMissingGameIsSaidByItsMessageBox) {
  testing::TempDir root;
  // The empty root is both drive C: and the current directory; make_game_directory isn't called,
  // so neither game's program is there.
  Ui ui(reading_in(root.path(), root.path()));
  start_program(ui);
  ui.alt('m');  // DOOM II, and no DOOM2.EXE here
  // rfind with position 0 can match only at the very start, which makes this a prefix test. Start
  // and end are checked apart, leaving the wording between them open.
  EXPECT_EQ(ui.spoken().rfind("No DOOM II! ! DOOM2.EXE not found in current directory !", 0), 0u)
      << ui.spoken();
  // The focused button comes last and, as in the exit question, without an "n of m" position.
  EXPECT_TRUE(ui.spoken().ends_with(" OK, button")) << ui.spoken();
}

// Default options leave the mode off. The frame must then carry no `words` at all, which differs
// from carrying an empty text.
TEST(ScreenReader, WithoutTheModeAFrameHasNoWords) {
  testing::Ui ui;
  start_for(ui, Game::kDoom);
  EXPECT_FALSE(ui.backend().frame().words.has_value());
}

}  // namespace
}  // namespace ravlo::launcher_test
