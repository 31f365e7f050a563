// The game's command line as the run button builds it: every piece, its order and its blanks.
// The values are set straight on the controls the run button reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "launcher/program.h"
#include "platform/forms/form.h"
#include "tests/launcher/launcher_session.h"
#include "tests/support/ui.h"

namespace ravlo::launcher_test {
namespace {

using Setup = std::function<void(testing::Ui&)>;

// Each row of a table names a game, a setup that puts values on the controls, and the exact
// command line expected from them. The parameterised test starts the launcher on a fresh
// directory, runs the setup and compares the string that program::game_command_line builds from
// the form registry; no game is run. The small helpers set controls directly instead of sending
// keys, and they need the forms that start_for brings up, so they work only after it.
void tick(testing::Ui& ui, const char* check_box) { ui.form("OPTION")[check_box].set_value(1); }

// Selects the row of a list (list box or file list) that reads `text`.
void select(forms::Control& list, const std::string& text) {
  // Rows are matched by their full text, so a case breaks loudly if a list's wording changes; the
  // first match wins.
  for (int row = 0; row < list.list_count(); ++row) {
    if (list.item(row) == text) {
      list.set_list_index(row);
      return;
    }
  }
  // FAIL returns from this helper only: the test is marked failed, but the setup that called it
  // carries on.
  FAIL() << list.name() << " has no row " << text;
}

void set_slots(testing::Ui& ui, std::initializer_list<std::pair<int, const char*>> slots) {
  for (const auto& [slot, caption] : slots) {
    wad_slot(ui, slot).set_caption(caption);
  }
}

void record(testing::Ui& ui, const char* text) {
  tick(ui, "rRecord");
  ui.form("RECORD")["recordtext"].set_text(text);
}

void config(testing::Ui& ui, const char* directory, const char* file) {
  tick(ui, "configop");
  forms::Form& form = ui.form("CONFIG");
  form["configdirec"].set_path(directory);
  // The file list needs its path before the selection, because the row is looked up among the
  // files of that directory.
  form["Configfile"].set_path(directory);
  select(form["Configfile"], file);
}

void demo(testing::Ui& ui, const char* file) {
  tick(ui, "pPlaydemo");
  select(ui.form("PLAYDEMO")["playdemofile"], file);
}

// The episode goes first: choosing one afterwards would clear the map selection, as
// MapSelectionClearedByAnotherEpisode shows.
void episode_map(testing::Ui& ui, const char* episode, const char* map) {
  ui.form("MAP")[episode].set_value(1);
  select(ui.form("MAP")["Maplist"], map);
}

void skill(testing::Ui& ui, const char* name) { select(ui.form("SKILL")["lstLevel"], name); }

struct Case {
  const char* name;
  Game game;
  Setup setup;
  // Compared byte for byte, so doubled and trailing blanks count.
  std::string expected;
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, IsBuiltFromTheControls) {
  testing::Ui ui;
  // The files exist before the launcher starts, and every case gets the same set, so the file
  // lists have the rows that config and demo select.
  write_file(ui.root() + "/DEFAULT.CFG", "");
  std::filesystem::create_directories(ui.root() + "/CFGS");
  write_file(ui.root() + "/CFGS/MY.CFG", "");
  std::filesystem::create_directories(ui.root() + "/MY CFG");
  write_file(ui.root() + "/MY CFG/X.CFG", "");
  write_file(ui.root() + "/DEMO1.LMP", "");
  start_for(ui, GetParam().game);
  // The NothingChosen cases have no setup, and calling an empty std::function would throw.
  if (GetParam().setup) GetParam().setup(ui);
  EXPECT_EQ(program::game_command_line(ui.registry()), GetParam().expected);
}

// Each piece brings its own trailing blank, which is why every expected line ends in one. -DEVPARM
// appears even when nothing is chosen.
const Case kCases[] = {
    {"NothingChosenDoom", Game::kDoom, nullptr, "DOOM -DEVPARM "},
    {"NothingChosenDoom2", Game::kDoom2, nullptr, "DOOM2 -DEVPARM "},
    {"TypicalRoad", Game::kDoom,
     [](testing::Ui& ui) {
       // E2M5 becomes -WARP 2 5, and ULTRA-VIOLENCE, the fourth row, becomes -SKILL 4. The turbo
       // number follows two blanks, unlike the others here.
       episode_map(ui, "ep2op", "E2M5: Command Center");
       skill(ui, "ULTRA-VIOLENCE");
       tick(ui, "Fast");
       tick(ui, "turboe");
       ui.form("TURBO")["turboscroll"].set_value(150);
     },
     "DOOM -WARP 2 5 -SKILL 4 -DEVPARM -FAST -TURBO  150 "},
    {"EverySwitchInItsOrderAndNomouseNever", Game::kDoom,
     [](testing::Ui& ui) {
       // The boxes are ticked in the reverse of the expected order, so the output cannot merely
       // follow the ticking. Twelve are ticked but eleven switches appear besides -DEVPARM:
       // Nomouse adds nothing.
       for (const char* box : {"Right", "Respawn", "Nosound", "Nosfx", "Nomusic", "Nomouse",
                               "Nomonsters", "Nojoy", "Useleft", "Fast", "deathmatch", "altdeath"})
         tick(ui, box);
     },
     "DOOM -DEVPARM -ALTDEATH -DEATHMATCH -FAST -LEFT -NOJOY -NOMONSTERS -NOMUSIC -NOSFX -NOSOUND "
     "-RESPAWN -RIGHT "},
    {"ValuedOptionsAfterTheSwitchesInTheirOrder", Game::kDoom,
     [](testing::Ui& ui) {
       // Again set in reverse of the output: -RECORD is chosen first and comes last.
       record(ui, "demo2");
       tick(ui, "Loadgame");
       // The scroll bar's value is passed unchanged, 3 here; left alone it gives the 0 of
       // SavedGameSlotOneHasOneBlank.
       ui.form("LDGAME")["ldgamescroll"].set_value(3);
       demo(ui, "DEMO1.LMP");
       tick(ui, "Net");
       ui.form("NETPLAY")["netplayscroll"].set_value(2);
       config(ui, "C:\\", "DEFAULT.CFG");
       tick(ui, "turboe");
       ui.form("TURBO")["turboscroll"].set_value(200);
       tick(ui, "Right");
       tick(ui, "altdeath");
     },
     "DOOM -DEVPARM -ALTDEATH -RIGHT -TURBO  200 -CONFIG C:\\DEFAULT.CFG -NET  2 -PLAYDEMO DEMO1 "
     "-LOADGAME 3 -RECORD DEMO2 "},
    {"TurboOne", Game::kDoom, [](testing::Ui& ui) { tick(ui, "turboe"); },
     "DOOM -DEVPARM -TURBO  1 "},
    {"FourNetPlayers", Game::kDoom,
     [](testing::Ui& ui) {
       tick(ui, "Net");
       ui.form("NETPLAY")["netplayscroll"].set_value(4);
     },
     "DOOM -DEVPARM -NET  4 "},
    {"SavedGameSlotOneHasOneBlank", Game::kDoom, [](testing::Ui& ui) { tick(ui, "Loadgame"); },
     "DOOM -DEVPARM -LOADGAME 0 "},
    {"ConfigAtTheRoot", Game::kDoom, [](testing::Ui& ui) { config(ui, "C:\\", "DEFAULT.CFG"); },
     "DOOM -DEVPARM -CONFIG C:\\DEFAULT.CFG "},
    {"ConfigInASubdirectory", Game::kDoom,
     [](testing::Ui& ui) { config(ui, "C:\\CFGS", "MY.CFG"); },
     "DOOM -DEVPARM -CONFIG C:\\CFGS\\MY.CFG "},
    {"ConfigInADirectoryWithABlankIsQuoted", Game::kDoom,
     [](testing::Ui& ui) { config(ui, "C:\\MY CFG", "X.CFG"); },
     "DOOM -DEVPARM -CONFIG \"C:\\MY CFG\\X.CFG\" "},
    {"DemoWithoutItsExtension", Game::kDoom, [](testing::Ui& ui) { demo(ui, "DEMO1.LMP"); },
     "DOOM -DEVPARM -PLAYDEMO DEMO1 "},
    {"RecordUpToTheDot", Game::kDoom, [](testing::Ui& ui) { record(ui, "demo1.lmp"); },
     "DOOM -DEVPARM -RECORD DEMO1 "},
    {"RecordWithoutADot", Game::kDoom, [](testing::Ui& ui) { record(ui, "mydemo"); },
     "DOOM -DEVPARM -RECORD MYDEMO "},
    {"RecordStartingWithADotIsEmpty", Game::kDoom, [](testing::Ui& ui) { record(ui, ".lmp"); },
     "DOOM -DEVPARM -RECORD  "},
    {"RecordPatternInLowerCaseGivesTheAsterisk", Game::kDoom,
     [](testing::Ui& ui) { record(ui, "*.lmp"); }, "DOOM -DEVPARM -RECORD * "},
    {"RecordAccentedLettersInUpperCase", Game::kDoom,
     [](testing::Ui& ui) { record(ui, "\xC3\xA9t\xC3\xA9\xC3\xB7\xC3\xBF\xC3\xA0.lmp"); },
     // é -> É, à -> À; the division sign and ÿ (no upper case in the range) stay.
     "DOOM -DEVPARM -RECORD \xC3\x89T\xC3\x89\xC3\xB7\xC3\xBF\xC3\x80 "},
    {"RecordWithABlankIsQuoted", Game::kDoom, [](testing::Ui& ui) { record(ui, "my demo.lmp"); },
     "DOOM -DEVPARM -RECORD \"MY DEMO\" "},
    {"RecordThatCannotBePassedIsLeftOut", Game::kDoom,
     [](testing::Ui& ui) { record(ui, "my\"demo"); }, "DOOM -DEVPARM "},
    {"MapSelectionClearedByAnotherEpisode", Game::kDoom,
     [](testing::Ui& ui) {
       episode_map(ui, "ep2op", "E2M5: Command Center");
       // Switching to another episode drops the chosen map, and an episode without a map gives no
       // -WARP.
       ui.form("MAP")["ep3op"].set_value(1);
     },
     "DOOM -DEVPARM "},
    {"Doom2MissionDigits", Game::kDoom2,
     [](testing::Ui& ui) { select(ui.form("MAP2")["map2list"], "Mission 07: Dead Simple"); },
     "DOOM2 -WARP 07 -DEVPARM "},
    {"Doom2MissionThirtyOne", Game::kDoom2,
     [](testing::Ui& ui) { select(ui.form("MAP2")["map2list"], "Mission 31: Wolfenstein"); },
     "DOOM2 -WARP 31 -DEVPARM "},
    {"SkillFirstRow", Game::kDoom, [](testing::Ui& ui) { skill(ui, "I'M TOO YOUNG TO DIE"); },
     "DOOM -SKILL 1 -DEVPARM "},
    {"SkillLastRow", Game::kDoom2, [](testing::Ui& ui) { skill(ui, "NITEMARE"); },
     "DOOM2 -SKILL 5 -DEVPARM "},
    {"OneFile", Game::kDoom,
     [](testing::Ui& ui) {
       set_slots(ui, {{3, "E1.WAD"}});
     },
     "DOOM -FILE E1.WAD -DEVPARM "},
    {"ThirteenFiles", Game::kDoom2,
     [](testing::Ui& ui) {
       // Slots 3 to 15 are the thirteen file slots, and the names come out in slot order.
       for (int slot = 3; slot <= 15; ++slot) {
         wad_slot(ui, slot).set_caption(
             std::string("F").append(std::to_string(slot)).append(".WAD"));
       }
     },
     "DOOM2 -FILE F3.WAD F4.WAD F5.WAD F6.WAD F7.WAD F8.WAD F9.WAD F10.WAD F11.WAD F12.WAD "
     "F13.WAD F14.WAD F15.WAD -DEVPARM "},
    {"FilledSlotsAfterAGapStillPassInOrder", Game::kDoom,
     [](testing::Ui& ui) {
       // Slot 4 stays empty, yet slot 5 is still passed; only an empty slot 3 suppresses the whole
       // list, as the next case shows.
       set_slots(ui, {{3, "A.WAD"}, {5, "C.WAD"}});
     },
     "DOOM -FILE A.WAD C.WAD -DEVPARM "},
    {"EmptyFirstSlotMeansNoFiles", Game::kDoom,
     [](testing::Ui& ui) {
       set_slots(ui, {{4, "B.WAD"}});
     },
     "DOOM -DEVPARM "},
    {"FileWithABlankIsQuoted", Game::kDoom,
     [](testing::Ui& ui) {
       set_slots(ui, {{3, "C:\\MY WADS\\E1.WAD"}});
     },
     "DOOM -FILE \"C:\\MY WADS\\E1.WAD\" -DEVPARM "},
    {"FileThatCannotBePassedIsLeftOut", Game::kDoom,
     [](testing::Ui& ui) {
       // Slot 3 is filled, so the list is not suppressed; its name holds a quote and is dropped
       // alone, and slot 4 still passes.
       set_slots(ui, {{3, "BAD\"NAME.WAD"}, {4, "OK.WAD"}});
     },
     "DOOM -FILE OK.WAD -DEVPARM "},
    {"NoFileLeftMeansNoFileSwitch", Game::kDoom,
     [](testing::Ui& ui) {
       // The control character rules out the only name, and -FILE must not remain without one.
       set_slots(ui, {{3, "BAD\x01.WAD"}});
     },
     "DOOM -DEVPARM "},
    {"EveryPieceInItsPlace", Game::kDoom,
     [](testing::Ui& ui) {
       tick(ui, "Nosound");
       skill(ui, "HURT ME PLENTY");
       // Episode 2 is chosen first and then replaced by episode 1, so -WARP 1 1 also shows that
       // the last episode chosen counts.
       ui.form("MAP")["ep2op"].set_value(1);
       episode_map(ui, "ep1op", "E1M1: Hanger");
       set_slots(ui, {{3, "E1.WAD"}, {4, "E2.WAD"}});
     },
     "DOOM -FILE E1.WAD E2.WAD -WARP 1 1 -SKILL 3 -DEVPARM -NOSOUND "},
};

// The name field becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ravlo::launcher_test
