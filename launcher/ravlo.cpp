// The main window: start-up, the buttons that open the dialogs, and the run button, which
// builds the game's command line from every dialog's controls and hands the screen to the game.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/forms.h"
#include "launcher/program.h"
#include "launcher/session.h"
#include "launcher/vanished_choices.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/dos/quoting.h"
#include "platform/forms/form.h"
#include "platform/forms/text.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;
using forms::number_text;

constexpr int kCheck = 11;

// The skill list's rows; row n is the game's skill n.
constexpr std::array<std::string_view, 5> kSkillNames = {
    "I'M TOO YOUNG TO DIE", "HEY, NOT TOO ROUGH", "HURT ME PLENTY", "ULTRA-VIOLENCE", "NITEMARE",
};

constexpr std::string_view kEmptySlot = "None";
constexpr int kFirstSlot = 3;  // ADDFILE's Label3 ... Label15
constexpr int kLastSlot = 15;

std::string slot_name(int slot) { return "Label" + std::to_string(slot); }

// a-z and the accented Latin-1 letters (U+00E0..U+00FE except U+00F7, as UTF-8) to upper
// case; every other byte is kept.
std::string upper_case_name(std::string_view text) {
  std::string upper(text);
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const auto byte = static_cast<unsigned char>(upper[i]);
    if (byte >= 'a' && byte <= 'z') {
      upper[i] = static_cast<char>(byte - 0x20);
    } else if (byte == 0xC3 && i + 1 < upper.size()) {
      const auto next = static_cast<unsigned char>(upper[i + 1]);
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
        upper[i + 1] = static_cast<char>(next - 0x20);
      ++i;
    }
  }
  return upper;
}

bool is_set(const Form& form, std::string_view check_box) { return form[check_box].value() == 1; }

// A switch and a name for it, or nothing when the name cannot be put safely on a command line
// (the choosers refuse such names; this keeps one that slipped through off the line).
std::string named_switch(std::string_view switch_text, std::string_view name) {
  const std::optional<std::string> word = dos::command_word(name);
  if (!word) return "";
  return std::string(switch_text) + *word + " ";
}

std::string options_piece(forms::Registry& registry) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kSwitches = {{
      {"altdeath", "-ALTDEATH "},
      {"deathmatch", "-DEATHMATCH "},
      {"Fast", "-FAST "},
      {"Useleft", "-LEFT "},
      {"Nojoy", "-NOJOY "},
      {"Nomonsters", "-NOMONSTERS "},
      {"Nomusic", "-NOMUSIC "},
      {"Nosfx", "-NOSFX "},
      {"Nosound", "-NOSOUND "},
      {"Respawn", "-RESPAWN "},
      {"Right", "-RIGHT "},
  }};
  Form& option = registry.form("OPTION");
  std::string piece = "-DEVPARM ";
  for (const auto& [check_box, switch_text] : kSwitches) {
    if (is_set(option, check_box)) piece += switch_text;
  }
  if (is_set(option, "turboe")) {
    piece += "-TURBO " + number_text(registry.form("TURBO")["turboscroll"].value()) + " ";
  }
  // A chooser still open with nothing chosen, or whose file is gone, passes nothing: the
  // game would take the next switch for the missing name.
  if (is_set(option, "configop")) {
    Form& config = registry.form("CONFIG");
    const std::string name = config["Configfile"].file_name();
    if (!name.empty())
      piece += named_switch("-CONFIG ", dos::join_dos_path(config["configdirec"].path(), name));
  }
  if (is_set(option, "Net")) {
    piece += "-NET " + number_text(registry.form("NETPLAY")["netplayscroll"].value()) + " ";
  }
  if (is_set(option, "pPlaydemo")) {
    // The file list shows only "*.LMP" files: the game wants the name without that extension.
    // A name the interpreter or the game would read as something else keeps its directory.
    const forms::Control& demos = registry.form("PLAYDEMO")["playdemofile"];
    std::string demo = demos.file_name();
    demo.resize(demo.size() >= 4 ? demo.size() - 4 : 0);
    if (dos::needs_its_directory(demo)) demo = dos::join_dos_path(demos.path(), demo);
    if (!demos.file_name().empty()) piece += named_switch("-PLAYDEMO ", demo);
  }
  if (is_set(option, "Loadgame")) {
    piece += "-LOADGAME" + number_text(registry.form("LDGAME")["ldgamescroll"].value()) + " ";
  }
  if (is_set(option, "rRecord")) {
    const std::string text = registry.form("RECORD")["recordtext"].selected_text();
    std::string name = upper_case_name(text.substr(0, text.find('.')));
    // A typed name is a DOS name ("C:DEMO" is one on drive C:), but one the game would take
    // for a switch is the demo of that name in the current directory.
    if (dos::reads_as_a_switch(name))
      name = dos::join_dos_path(registry.files().current_directory(), name);
    piece += named_switch("-RECORD ", name);
  }
  return piece;
}

std::string warp_piece(forms::Registry& registry, std::string_view game) {
  if (game == "DOOM") {
    // "E2M5: Command Center": episode and map digits.
    const std::string map = registry.form("MAP")["Maplist"].selected_text();
    if (map.size() < 4) return "";
    return std::string("-WARP ") + map[1] + " " + map[3] + " ";
  }
  // "Mission 07: Dead Simple": the two digits of the mission.
  const std::string mission = registry.form("MAP2")["map2list"].selected_text();
  if (mission.size() < 10) return "";
  return "-WARP " + mission.substr(8, 2) + " ";
}

std::string skill_piece(forms::Registry& registry) {
  const std::string selected = registry.form("SKILL")["lstLevel"].selected_text();
  for (std::size_t row = 0; row < kSkillNames.size(); ++row) {
    if (selected == kSkillNames[row]) return "-SKILL " + std::to_string(row + 1) + " ";
  }
  return "";
}

std::string files_piece(forms::Registry& registry) {
  Form& addfile = registry.form("ADDFILE");
  if (addfile[slot_name(kFirstSlot)].caption() == kEmptySlot) return "";
  std::string names;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    const std::string& caption = addfile[slot_name(slot)].caption();
    if (caption == kEmptySlot) continue;
    if (const std::optional<std::string> word = dos::command_word(caption)) names += *word + " ";
  }
  return names.empty() ? "" : "-FILE " + names;
}

// The Exit button's question; Ctrl+C asks it too, wherever the user is.
void ask_to_exit(forms::Registry& registry) {
  const int answer =
      registry.message_box("! EXIT Ravlo?", forms::Buttons::kOkCancel, "Termination");
  if (answer == forms::kAnswerOk) registry.end_program(0);
}

void ravlo_load(Form& self) {
  forms::Registry& registry = self.registry();
  registry.set_interrupt_handler(ask_to_exit);
  Form& addfile = self.other("ADDFILE");
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    addfile[slot_name(slot)].set_caption(std::string(kEmptySlot));
  }
  registry.set_desktop_fill(176);
  registry.set_desktop_foreground(4);
  registry.set_desktop_background(0);
  registry.set_title_background(4);
  registry.set_title_foreground(15);
  forms::Control& skills = self.other("SKILL")["lstLevel"];
  for (std::size_t row = 0; row < kSkillNames.size(); ++row) {
    skills.add_item(std::string(kSkillNames[row]), static_cast<int>(row));
  }
  self.hide();
  self.other("GETVER").show();
  restore_remembered_game(registry);
}

// The run button. A command the interpreter cannot take is refused before the screen is
// handed over, so that the user can take something off and try again. Asked to print the
// command line, it hands the line back to the program and ends without running anything.
void command1_click(Form& self) {
  forms::Registry& registry = self.registry();
  const std::string command = game_command_line(registry);
  dos::CommandRunner& interpreter = app::interpreter_of(registry);
  if (!interpreter.fits(command)) {
    registry.message_box("The command line is " + std::to_string(command.size()) +
                             " characters long; the command interpreter takes at most " +
                             std::to_string(interpreter.limit()) + ".",
                         forms::Buttons::kOk, "Command too long");
    return;
  }
  save_remembered_choices(registry);
  if (Session* session = session_of(registry); session != nullptr && session->print) {
    print_instead_of_running(registry, *session, command);
  }
  registry.screen_hide();
  registry.set_desktop_fill(219);
  registry.set_desktop_background(0);
  registry.set_desktop_foreground(0);
  interpreter.run(command);
  registry.end_program(0);
}

void command2_click(Form& self) { ask_to_exit(self.registry()); }

void command3_click(Form& self) { self.other("OPTION").show(); }

void command4_click(Form& self) {
  self.other(self[kCheck].caption() == "DOOM" ? "MAP" : "MAP2").show();
}

void selectskill_click(Form& self) { self.other("SKILL").show(); }

void addwad_click(Form& self) {
  Form& addfile = self.other("ADDFILE");
  addfile["Label2"].set_caption(addfile["Dir1"].path());
  addfile.show();
}

// A setup program that could not be started would leave the user looking at an unchanged
// main window: the interpreter's message is shown first, over the bare desktop. So is the
// reason the interpreter named by COMSPEC could not be started (gone since the program
// started): the choices made so far are kept for another try.
void runsetup_click(Form& self) {
  forms::Registry& registry = self.registry();
  registry.screen_hide();
  dos::CommandRunner& interpreter = app::interpreter_of(registry);
  std::string failure;
  try {
    interpreter.run("SETUP.EXE");
    failure = interpreter.start_error();
  } catch (const dos::InterpreterFailed& error) {
    failure = error.what();
  }
  if (!failure.empty()) registry.message_box(failure, forms::Buttons::kOk, "SETUP.EXE");
  registry.screen_show();
  drop_vanished_choices(registry);
}

}  // namespace

std::string game_command_line(forms::Registry& registry) {
  const std::string game_name = registry.form(kMainForm)[kCheck].caption();
  const std::string options = options_piece(registry);
  const std::string warp = warp_piece(registry, game_name);
  const std::string skill = skill_piece(registry);
  const std::string files = files_piece(registry);
  const std::string game = game_name == "DOOM" ? "DOOM" : game_name == "DOOM II" ? "DOOM2" : "";
  return game + " " + files + warp + skill + options;
}

const forms::FormDefinition& ravlo_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name          kind                  caption                        top left h  w   tab
          {1,  "Command1",    Kind::kCommandButton, "Run &DOOM",                   5,  4,  3, 22, 0, {.mouse_glyph = 0x02}},
          {2,  "Command2",    Kind::kCommandButton, "E&xit",                       14, 15, 3, 22, 1, {.mouse_glyph = 0x02}},
          {3,  "addwad",      Kind::kCommandButton, "&Add PWAD",                   8,  4,  3, 22, 8},
          {4,  "Picture1",    Kind::kPictureBox,    "",                            0,  3,  5, 47, 2},
          {5,  "Selectskill", Kind::kCommandButton, "S&kill",                      11, 27, 3, 22, 7},
          {6,  "Command3",    Kind::kCommandButton, "&Options",                    8,  27, 3, 22, 4},
          {7,  "Label1",      Kind::kLabel,         "Ravlo v2.5.a Startup Module", 0,  0,  1, 45, 3, {.fg = 15, .bg = 4, .parent = "Picture1", .align = forms::Align::kCentre}},
          {8,  "label2",      Kind::kLabel,         "Starting for:",               1,  0,  1, 45, 9, {.fg = 14, .bg = 4, .parent = "Picture1", .align = forms::Align::kCentre}},
          {9,  "Command4",    Kind::kCommandButton, "&Map",                        11, 4,  3, 22, 5},
          {10, "runsetup",    Kind::kCommandButton, "Run &Setup",                  5,  27, 3, 22, 6},
          {11, "check",       Kind::kLabel,         "DOOM",                        2,  0,  1, 45, 10, {.fg = 1, .bg = 4, .parent = "Picture1", .align = forms::Align::kCentre}},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kCheck, "check"));
  static const forms::FormDefinition definition{
      {"RAVLO", "Ravlo", 2, 14, 19, 55, {.fg = 4, .bg = 7, .mouse_glyph = 0x02}},
      {std::begin(kControls), std::end(kControls)},
      {
          {"", Event::kLoad, ravlo_load},
          {"Command1", Event::kClick, command1_click},
          {"Command2", Event::kClick, command2_click},
          {"Command3", Event::kClick, command3_click},
          {"Command4", Event::kClick, command4_click},
          {"Selectskill", Event::kClick, selectskill_click},
          {"addwad", Event::kClick, addwad_click},
          {"runsetup", Event::kClick, runsetup_click},
      }};
  return definition;
}

}  // namespace ravlo::program
