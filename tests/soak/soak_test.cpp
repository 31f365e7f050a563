// A seeded random stream of keys, clicks and drags through the real forms, with the
// program's invariants checked after every event; now and then a directory vanishes or
// comes back, the terminal is resized or the input ends. A failure names its seed; rerun one with
// RAVLO_SOAK_SEED=<seed>, and a longer session with RAVLO_SOAK_EVENTS=<count>.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "launcher/program.h"
#include "platform/dos/quoting.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"
#include "tests/support/ui.h"

namespace ravlo {
namespace {

using forms::Form;
using forms::Kind;
using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

long environment_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text ? std::strtol(text, nullptr, 10) : fallback;
}

// The game tree the sessions play in: drive C: with the game directory and subdirectories
// of WADs, configuration files and demos; D: is a drive that is not ready. Some names need
// quotes, some must be refused, some hold bytes the screen cannot show.
struct GameTree {
  ravlo::testing::TempDir c;
  std::string game;
  GameTree() {
    game = c.dir("GAMES/DOOM");
    for (const char* name :
         {"DOOM.EXE", "DOOM2.EXE", "SETUP.EXE", "DOOM2.WAD", "extra.wad", "Maps.WAD", "DEFAULT.CFG",
          "DEMO1.LMP", "demo two.lmp", "two words.wad", "say\"hi.wad", "esc\x1b[2J.wad",
          "bad\xff.cfg", "line\nbreak.lmp"}) {
      c.file(std::string("GAMES/DOOM/") + name, "x");
    }
    for (const char* name : {"WADS/one.wad", "WADS/TWO.WAD", "WADS/Deep/three.wad", "WADS/keys.cfg",
                             "CONFIGS/alt.cfg"}) {
      c.file(name, "x");
    }
  }
  // A directory of the game directory, where the dialogs open, that disappears while they
  // may be showing it, and comes back.
  void toggle_vanishing_directory() const {
    const std::string pwads = game + "/PWADS";
    if (std::filesystem::exists(pwads)) {
      std::filesystem::remove_all(pwads);
    } else {
      c.file("GAMES/DOOM/PWADS/four.wad", "x");
    }
  }
  ravlo::testing::UiOptions options() const {
    ravlo::testing::UiOptions options;
    options.drives = {{'C', c.path(), ""}, {'D', c.path() + "/no-such-drive", "GONE"}};
    options.current_directory = game;
    return options;
  }
};

std::string number_text(int n) {
  return std::string(n < 0 ? "-" : " ").append(std::to_string(n < 0 ? -n : n));
}

// What the run button must build, worked out from the controls' state on its own.
std::string expected_command(forms::Registry& registry) {
  Form& option = registry.form("OPTION");
  const auto set = [&](const char* name) { return option[name].value() == 1; };
  // A switch and its name, or nothing for a name that cannot be passed.
  const auto named = [](const char* switch_text, const std::string& name) -> std::string {
    const std::optional<std::string> word = dos::command_word(name);
    return word ? switch_text + *word + " " : "";
  };
  std::string options = "-DEVPARM ";
  const char* switches[][2] = {{"altdeath", "-ALTDEATH "}, {"deathmatch", "-DEATHMATCH "},
                               {"Fast", "-FAST "},         {"Useleft", "-LEFT "},
                               {"Nojoy", "-NOJOY "},       {"Nomonsters", "-NOMONSTERS "},
                               {"Nomusic", "-NOMUSIC "},   {"Nosfx", "-NOSFX "},
                               {"Nosound", "-NOSOUND "},   {"Respawn", "-RESPAWN "},
                               {"Right", "-RIGHT "}};
  for (const auto& [box, text] : switches) {
    if (set(box)) options += text;
  }
  if (set("turboe"))
    options += "-TURBO " + number_text(registry.form("TURBO")["turboscroll"].value()) + " ";
  // A chooser with no file chosen (still open, or its file gone) passes nothing.
  if (set("configop") && !registry.form("CONFIG")["Configfile"].file_name().empty()) {
    Form& config = registry.form("CONFIG");
    const std::string path = config["configdirec"].path();
    options += named("-CONFIG ",
                     path + (path.ends_with('\\') ? "" : "\\") + config["Configfile"].file_name());
  }
  if (set("Net"))
    options += "-NET " + number_text(registry.form("NETPLAY")["netplayscroll"].value()) + " ";
  if (set("pPlaydemo") && !registry.form("PLAYDEMO")["playdemofile"].file_name().empty()) {
    const std::string demo = registry.form("PLAYDEMO")["playdemofile"].file_name();
    options += named("-PLAYDEMO ", demo.substr(0, demo.size() - 4));
  }
  if (set("Loadgame"))
    options += "-LOADGAME" + number_text(registry.form("LDGAME")["ldgamescroll"].value()) + " ";
  if (set("rRecord")) {
    const std::string text = registry.form("RECORD")["recordtext"].selected_text();
    options += named("-RECORD ", forms::upper_ascii(text.substr(0, text.find('.'))));
  }
  const std::string game = registry.form("RAVLO")["check"].caption();
  std::string warp;
  if (game == "DOOM") {
    const std::string map = registry.form("MAP")["Maplist"].selected_text();
    if (!map.empty()) warp = std::string("-WARP ") + map[1] + " " + map[3] + " ";
  } else {
    const std::string mission = registry.form("MAP2")["map2list"].selected_text();
    if (!mission.empty()) warp = "-WARP " + mission.substr(8, 2) + " ";
  }
  std::string skill;
  const std::string level = registry.form("SKILL")["lstLevel"].selected_text();
  const char* levels[] = {"I'M TOO YOUNG TO DIE", "HEY, NOT TOO ROUGH", "HURT ME PLENTY",
                          "ULTRA-VIOLENCE", "NITEMARE"};
  for (int row = 0; row < 5; ++row) {
    if (level == levels[row]) skill = "-SKILL " + std::to_string(row + 1) + " ";
  }
  std::string names;
  Form& addfile = registry.form("ADDFILE");
  for (int slot = 3; slot <= 15; ++slot) {
    const std::string caption = addfile["Label" + std::to_string(slot)].caption();
    if (caption == "None") continue;
    if (const std::optional<std::string> word = dos::command_word(caption)) names += *word + " ";
  }
  const std::string files = names.empty() ? "" : "-FILE " + names;
  const std::string name = game == "DOOM" ? "DOOM" : game == "DOOM II" ? "DOOM2" : "";
  return name + " " + files + warp + skill + options;
}

// Checks what must hold whenever the program waits for input; returns what is wrong.
std::string broken_invariant(ravlo::testing::Ui& ui) {
  // Whatever the names on the disk hold, the screen shows only printable characters.
  const screen::Frame frame = ui.backend().frame();
  for (int y = 0; y < screen::kRows; ++y) {
    for (int x = 0; x < screen::kColumns; ++x) {
      const char32_t g = frame.cells.at(x, y).glyph;
      if (g < 0x20 || (g >= 0x7F && g <= 0x9F) || (g >= 0xD800 && g <= 0xDFFF) || g > 0x10FFFF)
        return "cell " + std::to_string(x) + "," + std::to_string(y) + " is not printable";
    }
  }
  forms::Registry& registry = ui.registry();
  Form& addfile = registry.form("ADDFILE");
  bool gap = false;
  for (int slot = 3; slot <= 15; ++slot) {
    const bool empty = addfile["Label" + std::to_string(slot)].caption() == "None";
    if (!empty && gap) return "a WAD slot is filled after an empty one";
    gap = gap || empty;
  }
  for (const char* name : {"RAVLO", "GETVER", "OPTION", "SKILL", "MAP", "MAP2", "TURBO", "NETPLAY",
                           "LDGAME", "CONFIG", "PLAYDEMO", "RECORD", "ADDFILE"}) {
    if (!registry.loaded(name)) continue;
    Form& form = registry.form(name);
    for (int n = 1; n < form.control_count(); ++n) {
      const forms::Control& control = form[n];
      const Kind kind = control.kind();
      if ((kind == Kind::kHScrollBar || kind == Kind::kVScrollBar) &&
          (control.value() < control.minimum() || control.value() > control.maximum())) {
        return std::string(name) + "." + control.name() + " is out of its bounds";
      }
      const bool list = kind == Kind::kListBox || kind == Kind::kFileList || kind == Kind::kDirList;
      if (list && (control.list_index() < -1 || control.list_index() >= control.list_count())) {
        return std::string(name) + "." + control.name() + " selects a row it does not have";
      }
    }
  }
  const auto& visible = registry.z_order();
  if (!visible.empty() && registry.active_form() != visible.back()) return "no active form";
  // The mouse cursor stands over one cell; that cell is not looked at.
  const auto glyph = [&](int x, int y) -> char32_t {
    if (registry.mouse_seen() && x == registry.mouse_x() && y == registry.mouse_y()) return 0;
    return ui.cell(x, y).glyph;
  };
  if (!registry.screen_hidden()) {
    // The top form's corners show its frame: double lines, as it is the active one.
    if (!visible.empty()) {
      const forms::Rect r = visible.back()->rect();
      const char32_t top_left = glyph(r.left, r.top);
      const char32_t bottom_right = glyph(r.left + r.width - 1, r.top + r.height - 1);
      if ((top_left && top_left != U'\u2554') || (bottom_right && bottom_right != U'\u255D')) {
        return "the active form is not framed with double lines";
      }
    }
    for (std::size_t i = 0; i + 1 < visible.size(); ++i) {
      const forms::Rect r = visible[i]->rect();
      const char32_t corner = glyph(r.left, r.top);
      bool covered = false;
      for (std::size_t j = i + 1; j < visible.size(); ++j)
        covered |= visible[j]->rect().contains(r.left, r.top);
      if (!covered && corner && corner != U'\u250C')
        return "an inactive form is not framed with single lines";
    }
  }
  return "";
}

InputEvent random_event(std::mt19937& random, ravlo::testing::Ui& ui) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const Key keys[] = {Key::kTab,       Key::kBackTab,  Key::kUp,    Key::kDown,
                             Key::kLeft,      Key::kRight,    Key::kHome,  Key::kEnd,
                             Key::kPageUp,    Key::kPageDown, Key::kEnter, Key::kEscape,
                             Key::kBackspace, Key::kDelete};
  // Clicks land mostly inside the visible forms, where the controls are.
  int x = pick(screen::kColumns);
  int y = pick(screen::kRows);
  const auto& visible = ui.registry().z_order();
  if (!visible.empty() && pick(5) > 0) {
    const forms::Rect r =
        visible[static_cast<std::size_t>(pick(static_cast<int>(visible.size())))]->rect();
    x = r.left + pick(r.width);
    y = r.top + pick(r.height);
  }
  switch (pick(10)) {
    case 0:
    case 1:
    case 2:
      return InputEvent::key_press(keys[pick(std::size(keys))]);
    case 3:
      return InputEvent::character(
          static_cast<char32_t>("abcdefghijklmnopqrstuvwxyz .*"[pick(29)]));
    case 4:
    case 5:
      return InputEvent::character(static_cast<char32_t>("abcdefghiklmnoprstuwxCDM"[pick(24)]),
                                   true);
    case 6: {
      InputEvent move = InputEvent::mouse(MouseAction::kMove, x, y);
      return move;
    }
    case 7:
      return InputEvent::mouse(pick(2) ? MouseAction::kWheelUp : MouseAction::kWheelDown, x, y);
    default: {
      InputEvent press = InputEvent::mouse(MouseAction::kPress, x, y);
      press.double_click = pick(8) == 0;
      return press;
    }
  }
}

void run_session(unsigned seed, long events) {
  GameTree tree;
  std::mt19937 random(seed);
  auto ui = std::make_unique<ravlo::testing::Ui>(tree.options());
  const auto begin = [&] {
    ui = std::make_unique<ravlo::testing::Ui>(tree.options());
    program::define_forms(ui->registry());
    ui->start(program::kMainForm);
  };
  begin();
  int restarts = 0;
  for (long event = 0; event < events; ++event) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", event " + std::to_string(event));
    const std::string predicted =
        ui->registry().loaded("RAVLO") ? program::game_command_line(ui->registry()) : "";
    ASSERT_EQ(predicted, ui->registry().loaded("RAVLO") ? expected_command(ui->registry()) : "");
    const std::size_t commands_before = ui->commands().size();
    // Now and then the world changes under the program: the tree, the terminal's size, or
    // the input ends altogether (the program must end cleanly and is started again).
    if (random() % 50 == 0) tree.toggle_vanishing_directory();
    if (random() % 100 == 0) {
      InputEvent resize;
      resize.type = InputEvent::Type::kResize;
      ui->send(resize);
    }
    if (random() % 20000 == 0) {
      ui->backend().close();
      for (int wait = 0; wait < 1000 && !ui->ended(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(ui->ended()) << "the program did not end when its input did";
      ASSERT_EQ(ui->status(), 0) << ui->error();
      ++restarts;
      begin();
      continue;
    }
    InputEvent input = random_event(random, *ui);
    ui->send(input);
    if (input.type == InputEvent::Type::kMouse && input.action == MouseAction::kPress) {
      InputEvent release = input;
      release.action = MouseAction::kRelease;
      if (random() % 4 == 0) {
        InputEvent drag = input;
        drag.action = MouseAction::kMove;
        drag.x = static_cast<int>(random() % screen::kColumns);
        ui->send(drag);
        release.x = drag.x;
      }
      ui->send(release);
    }
    for (std::size_t i = commands_before; i < ui->commands().size(); ++i) {
      const std::string& command = ui->commands()[i];
      if (command.starts_with("DOOM ") || command.starts_with("DOOM2 ")) {
        ASSERT_EQ(command, predicted) << "the game ran with another command than the controls gave";
      }
    }
    if (ui->ended()) {
      ASSERT_EQ(ui->status(), 0) << ui->error();
      ++restarts;
      begin();
      continue;
    }
    const std::string broken = broken_invariant(*ui);
    ASSERT_EQ(broken, "") << ui->screen_text();
  }
  std::cout << "seed " << seed << ": " << events << " events, " << restarts << " program ends\n";
}

TEST(Soak, RandomSessionsKeepEveryInvariant) {
  const long seed = environment_number("RAVLO_SOAK_SEED", -1);
  const long events = environment_number("RAVLO_SOAK_EVENTS", 1500);
  if (seed >= 0) return run_session(static_cast<unsigned>(seed), events);
  for (unsigned s = 1; s <= 4; ++s) run_session(s, events);
}

}  // namespace
}  // namespace ravlo
