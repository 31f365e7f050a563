// The options dialog: the game's on/off switches, and the check boxes that open the
// dialogs where a switch's value is chosen.
#include "common/forms.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;

// Supplies the OPTION form, whose plain switches have no handler here and just hold their own
// state. The boxes that lead to another dialog share one pattern: the click handler reads the
// box's value after the click and shows the other form, found by name, only when the value is 1.
// Some handlers first prepare controls on that other form. The numbers below are how handlers
// reach their own boxes, and they must agree with the control table.
constexpr int kConfigop = 2;
constexpr int kLoadgame = 7;
constexpr int kNet = 8;
constexpr int kPlaydemo = 15;
constexpr int kRecord = 16;
constexpr int kTurboe = 19;

void finishoption_click(Form& self) { self.hide(); }

// Ticking gives 1 and opens TURBO; clearing the box opens nothing. TURBO's finish handler hides
// itself and then shows OPTION, so each form depends on the other's name.
void turboe_click(Form& self) {
  if (self[kTurboe].value() == 1) self.other("TURBO").show();
}

// The chooser's pattern and path record are set again on every click, so that a chooser
// cleared by its own finish button comes back the same way the next time.
void configop_click(Form& self) {
  Form& config = self.other("CONFIG");
  config["Configfile"].set_pattern("*.CFG");
  // The label repeats the path held by the directory control at this moment, so it must be read
  // again on each click to match.
  config["Label2"].set_caption(config["configdirec"].path());
  // The test comes after the setup, so clearing the box also resets the pattern and the label,
  // without opening the chooser.
  if (self[kConfigop].value() == 1) config.show();
}

void loadgame_click(Form& self) {
  if (self[kLoadgame].value() == 1) self.other("LDGAME").show();
}

// Clearing the box leaves the scroll bar in NETPLAY untouched, so code that wants the player count
// has to look at this box as well as at the bar.
void net_click(Form& self) {
  if (self[kNet].value() == 1) self.other("NETPLAY").show();
}

// Prepares its chooser in the same way as the config one, before the value is tested, but lists
// demo files.
void pplaydemo_click(Form& self) {
  Form& playdemo = self.other("PLAYDEMO");
  playdemo["Label2"].set_caption(playdemo["playdemodir"].path());
  playdemo["playdemofile"].set_pattern("*.LMP");
  if (self[kPlaydemo].value() == 1) playdemo.show();
}

void rrecord_click(Form& self) {
  // Only the file pattern is set here; unlike the other two choosers, no path label is refreshed.
  Form& record = self.other("RECORD");
  record["recordfile"].set_pattern("*.LMP");
  if (self[kRecord].value() == 1) record.show();
}

}  // namespace

const forms::FormDefinition& option_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name          kind                  caption                     top left h  w   tab
          {1,  "Finishoption", Kind::kCommandButton, "&Finished",                 11, 2,  3, 58, 0},
          {2,  "configop",     Kind::kCheckBox,      "&Choose A Config File",     2,  2,  1, 28, 1},
          {3,  "altdeath",     Kind::kCheckBox,      "&Alternate Deathmatch",     1,  2,  1, 28, 2},
          {4,  "deathmatch",   Kind::kCheckBox,      "Deat&hmatch Game",          3,  2,  1, 28, 3},
          {5,  "Fast",         Kind::kCheckBox,      "Make Monsters shoot Fas&t", 4,  2,  1, 28, 4},
          {6,  "Useleft",      Kind::kCheckBox,      "Set Up For &Left View",     5,  2,  1, 28, 5},
          {7,  "Loadgame",     Kind::kCheckBox,      "L&oad a Saved Game",        6,  2,  1, 28, 6},
          {8,  "Net",          Kind::kCheckBox,      "&Number of Net players",    7,  2,  1, 28, 7},
          {9,  "Nojoy",        Kind::kCheckBox,      "Do not use &Joy stick",     8,  2,  1, 28, 8},
          {10, "Nomonsters",   Kind::kCheckBox,      "No &Monsters",              9,  2,  1, 27, 9},
          {11, "Nomouse",      Kind::kCheckBox,      "Do Not Use Mo&use",         1,  32, 1, 28, 10},
          {12, "Nomusic",      Kind::kCheckBox,      "Disable Mu&sic ",           2,  32, 1, 28, 11},
          {13, "Nosfx",        Kind::kCheckBox,      "D&isable Sound Effects",    3,  32, 1, 28, 12},
          {14, "Nosound",      Kind::kCheckBox,      "Disable All Soun&d",        4,  32, 1, 28, 13},
          {15, "pPlaydemo",    Kind::kCheckBox,      "&Play A Saved Demo File",   5,  32, 1, 28, 14},
          {16, "rRecord",      Kind::kCheckBox,      "&Record A Demo File",       6,  32, 1, 28, 15},
          {17, "Respawn",      Kind::kCheckBox,      "Use Respa&wning Monsters",  7,  32, 1, 28, 16},
          {18, "Right",        Kind::kCheckBox,      "Set Up For Ri&ght View",    8,  32, 1, 28, 17},
          {19, "turboe",       Kind::kCheckBox,      "Set Tur&bo scale",          9,  32, 1, 28, 18},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kConfigop, "configop"));
  // If a row were inserted above Loadgame and the rows renumbered, it would become 8 while the
  // constant stayed 7; the build then stops here, instead of the handler reading another box.
  static_assert(forms::row_named(kControls, kLoadgame, "Loadgame"));
  static_assert(forms::row_named(kControls, kNet, "Net"));
  static_assert(forms::row_named(kControls, kPlaydemo, "pPlaydemo"));
  static_assert(forms::row_named(kControls, kRecord, "rRecord"));
  static_assert(forms::row_named(kControls, kTurboe, "turboe"));
  static const forms::FormDefinition definition{
      {"OPTION", "Options", 9, 16, 16, 64},
      {std::begin(kControls), std::end(kControls)},
      {
          {"Finishoption", Event::kClick, finishoption_click},
          {"turboe", Event::kClick, turboe_click},
          {"configop", Event::kClick, configop_click},
          {"Loadgame", Event::kClick, loadgame_click},
          {"Net", Event::kClick, net_click},
          {"pPlaydemo", Event::kClick, pplaydemo_click},
          {"rRecord", Event::kClick, rrecord_click},
      }};
  // Returning a reference is sound because the object is static and outlives the call.
  return definition;
}

}  // namespace ravlo::program
