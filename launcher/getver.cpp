// The About window: the first thing the user sees. It asks for the game, prepares the dialogs
// that depend on it, and has the game's executable looked for in the current directory
// before the main window comes up.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/forms.h"
#include "launcher/executable_check.h"
#include "launcher/program.h"
#include "launcher/session.h"
#include "platform/app/app.h"
#include "platform/dos/interpreter.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;

// What differs between the two games, so that both buttons take the same path through choose_game.
// The views point at string literals, which last as long as the program.
struct Game {
  std::string_view name;         // the caption of RAVLO's label `check`
  std::string_view executable;   // what the listing must begin with
  std::string_view title;        // of the message when it is missing
  std::string_view run_caption;  // of RAVLO's run button; empty: its design caption
  bool missions;                 // fills the DOOM II mission list
};

// The length of the executable's name also sets how much of the listing is read back: 8 characters
// for DOOM.EXE, 9 for DOOM2.EXE.
constexpr Game kDoom = {"DOOM", "DOOM.EXE", "No DOOM!", "", false};
constexpr Game kDoom2 = {"DOOM II", "DOOM2.EXE", "No DOOM II!", "Run &Doom II", true};

// The position is the row in the mission list, one less than the mission's number: row 0 is
// Mission 01, row 31 Mission 32. An initializer left out would still compile and give a blank row
// at the end.
constexpr std::array<std::string_view, 32> kMissions = {
    "Mission 01: Entryway",
    "Mission 02: Underhalls",
    "Mission 03: The Gantlet",
    "Mission 04: The Focus",
    "Mission 05: The Waste Tunnels",
    "Mission 06: The Crusher",
    "Mission 07: Dead Simple",
    "Mission 08: Tricks And Traps",
    "Mission 09: The Pit",
    "Mission 10: Refueling Base",
    "Mission 11: 'O' Of Destruction",
    "Mission 12: The Factory",
    "Mission 13: Downtown",
    "Mission 14: The Inmost Dens",
    "Mission 15: Industrial Zone",
    "Mission 16: Suburbs",
    "Mission 17: Tenements",
    "Mission 18: The Courtyard",
    "Mission 19: The Citadel",
    "Mission 20: Gotcha!",
    "Mission 21: Nirvana",
    "Mission 22: The Catacombs",
    "Mission 23: Barrels O' Fun",
    "Mission 24: The Chasm",
    "Mission 25: Bloodfalls",
    "Mission 26: The Abandoned Mines",
    "Mission 27: Monster Condo",
    "Mission 28: The Spirit World",
    "Mission 29: The Living End",
    "Mission 30: Icon Of Sin",
    "Mission 31: Wolfenstein",
    "Mission 32: Grosse",
};

// Says what is wrong over the bare desktop, clears the screen and ends, leaving `farewell`
// on standard error.
[[noreturn]] void give_up(forms::Registry& registry, const std::string& message,
                          std::string_view title, std::string farewell = {}) {
  registry.beep();
  registry.message_box(message, forms::Buttons::kOk, title);
  // Runs only after the message box call, through the same interpreter that made the listing.
  app::interpreter_of(registry).run("CLS");
  // The farewell is stored before end_program, as nothing after that call runs. Without a session
  // it is dropped, and an empty one, as gamedir_hint gives when the helper is not installed, adds
  // no note.
  if (Session* session = session_of(registry); session && !farewell.empty()) {
    session->notes.push_back(std::move(farewell));
  }
  registry.end_program(0);
}

// Sets up the forms that depend on the game, then looks for its executable. Either failure ends
// the program in give_up, so the lines after the checks run only when the name was found.
void choose_game(Form& self, const Game& game) {
  forms::Registry& registry = self.registry();
  // Hidden before the check, so that a message from give_up does not appear over this window.
  self.hide();
  Form& main = self.other(kMainForm);
  main["check"].set_caption(std::string(game.name));
  if (!game.run_caption.empty()) main["Command1"].set_caption(std::string(game.run_caption));
  if (game.missions) {
    forms::Control& missions = self.other("MAP2")["map2list"];
    for (std::size_t row = 0; row < kMissions.size(); ++row) {
      // The row is passed explicitly, which keeps the list in the order of kMissions.
      missions.add_item(std::string(kMissions[row]), static_cast<int>(row));
    }
  }
  const ExecutableListing listing =
      list_executable(app::files_of(registry), app::interpreter_of(registry), game.executable);
  // Tested before the text: when the check could not be made the text is empty too, and would be
  // reported as a missing game.
  if (!listing.problem.empty()) give_up(registry, listing.problem, game.title);
  // At most as many characters as the name has were read, so a line "DOOM.EXE" followed by its
  // line end arrives as "DOOM.EXE" and matches. The comparison is exact, letter case included; an
  // empty listing gives an empty text and fails here.
  if (listing.text != game.executable) {
    give_up(registry, "! " + std::string(game.executable) + " not found in current directory !",
            game.title, gamedir_hint(game.executable));
  }
  self.other("ADDFILE")["File1"].set_pattern("*.WAD");
  main.show();
  // Comes last, when the captions, the mission list and the file pattern are in place for the
  // choices to be put into.
  restore_remembered_choices(registry);
}

// Bound to its button by the event table in getver_form, as is the handler below.
void doombut_click(Form& self) { choose_game(self, kDoom); }
void doomiibut_click(Form& self) { choose_game(self, kDoom2); }

}  // namespace

// The definition is built on the first call and the same object is returned from then on, so the
// reference stays valid. Events name their control by text: renaming a button in the control table
// means renaming it in the event table as well. The two buttons share a row: the first covers
// columns 2 to 19, the second 22 to 39, which ends level with the labels (left 2, width 38).
const forms::FormDefinition& getver_form() {
  static const forms::FormDefinition definition{
      {"GETVER", "About", 1, 19, 23, 44, {.spoken = {.text = true}}},
      {
          // clang-format off
          // no. name        kind                  caption                                  top left h  w   tab
          {1,  "DOOMBUT",   Kind::kCommandButton, "&DOOM",                                 18, 2,  3, 18, 0},
          {2,  "DOOMIIBUT", Kind::kCommandButton, "DOO&M II",                              18, 22, 3, 18, 1},
          {3,  "Label1",    Kind::kLabel,         "Ravlo v2.5.a Startup Module",           1,  2,  1, 38, 2,  {.fg = 15, .bg = 4, .align = forms::Align::kCentre}},
          {4,  "Label2",    Kind::kLabel,         "For use with:",                         2,  2,  1, 38, 3,  {.fg = 14, .bg = 4, .align = forms::Align::kCentre}},
          {5,  "Label3",    Kind::kLabel,         "DOOM or DOOM II",                       3,  2,  1, 38, 4,  {.fg = 1, .bg = 4, .align = forms::Align::kCentre}},
          {6,  "Label4",    Kind::kLabel,         "Select Game:",                          17, 2,  1, 38, 5,  {.fg = 4, .bg = 0}},
          {7,  "Label5",    Kind::kLabel,         "by the Ravlo developers",               4,  2,  1, 38, 6,  {.fg = 3, .bg = 4, .align = forms::Align::kCentre}},
          {8,  "Label6",    Kind::kLabel,         "Sets up the game's launch options in",  6,  2,  1, 38, 7},
          {9,  "Label7",    Kind::kLabel,         "a few dialogs, then runs the game.",    7,  2,  1, 38, 8},
          {10, "Label8",    Kind::kLabel,         "Tab, Shift+Tab: go from control to",    9,  2,  1, 38, 9,  {.fg = 4, .bg = 7}},
          {11, "Label9",    Kind::kLabel,         "control; Alt+letter: the bright one.",  10, 2,  1, 38, 10, {.fg = 4, .bg = 7}},
          {12, "Label10",   Kind::kLabel,         "Space, Enter or the mouse: press.",     11, 2,  1, 38, 11, {.fg = 4, .bg = 7}},
          {13, "Label11",   Kind::kLabel,         "Start Ravlo in the game's directory:",  13, 2,  1, 38, 12},
          {14, "Label12",   Kind::kLabel,         "DOOM.EXE or DOOM2.EXE must be there.",  14, 2,  1, 38, 13},
          {15, "Label13",   Kind::kLabel,         "Choose the game below to go on.",       15, 2,  1, 38, 14},
          // clang-format on
      },
      {
          {"DOOMBUT", Event::kClick, doombut_click},
          {"DOOMIIBUT", Event::kClick, doomiibut_click},
      }};
  return definition;
}

}  // namespace ravlo::program
