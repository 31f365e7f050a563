/*
 * Holds constant tables that say, for each port and each Ravlo switch, what becomes of the switch,
 * and answers lookups on them or prints them as Markdown. The tables are joined by text alone: a
 * row names its ports in one string of words, which the lookups split and compare with the port
 * asked for. switches_markdown fills its cells through the same row_of and patch_row_of that
 * callers use, so the printed table and the answers come from the same rows. Nothing here changes
 * at run time, so calls may come in any order.
 */
#include "tools/gamedir/switch_table.h"

namespace ravlo::gamedir {
namespace {

// The order here is the order of the columns in both printed tables. A name must be spelled
// exactly as in the rows' port strings, because the lookups compare whole words.
constexpr std::string_view kPorts[] = {"chocolate-doom", "crispy-doom", "dsda-doom"};

// This order, not that of kRows, sets the order of the printed table and of the reasons below it.
// A switch added here needs rows in kRows that together cover every port.
constexpr RavloSwitch kSwitches[] = {
    {"-FILE", RavloSwitch::kAll},
    {"-WARP", 2},
    {"-SKILL", 1},
    {"-DEVPARM", 0},
    {"-ALTDEATH", 0},
    {"-DEATHMATCH", 0},
    {"-FAST", 0},
    {"-LEFT", 0},
    {"-NOJOY", 0},
    {"-NOMONSTERS", 0},
    {"-NOMUSIC", 0},
    {"-NOSFX", 0},
    {"-NOSOUND", 0},
    {"-RESPAWN", 0},
    {"-RIGHT", 0},
    {"-TURBO", 1},
    {"-CONFIG", 1},
    {"-NET", 1},
    {"-PLAYDEMO", 1},
    {"-LOADGAME", 1},
    {"-RECORD", 1},
};

// One space, and nothing else, stands between two ports: row_holds_port splits there and listed
// puts a comma there.
constexpr std::string_view kAllPorts = "chocolate-doom crispy-doom dsda-doom";
constexpr std::string_view kChocolateCrispy = "chocolate-doom crispy-doom";
constexpr std::string_view kDsda = "dsda-doom";
// Like the other reasons, this has no full stop at its end, since switches_markdown adds one.
constexpr std::string_view kUnknownStops =
    "no three-screen mode, and dsda-doom stops at an option it does not know";

// clang-format off
constexpr SwitchRow kRows[] = {
    {kAllPorts, "-FILE", "pass", "PWADs to load, as in DOS"},
    {kAllPorts, "-WARP", "pass", "episode and map (DOOM) or map (DOOM II), as in DOS"},
    {kAllPorts, "-SKILL", "pass", "skill 1 to 5, as in DOS"},
    {kChocolateCrispy, "-DEVPARM", "pass", "development mode (the port reports \"Development mode ON.\")"},
    {kDsda, "-DEVPARM", "drop", "dsda-doom 0.25.6 crashes at start-up with -devparm, which would only make it build its texture lookups at once"},
    {kAllPorts, "-ALTDEATH", "pass", "deathmatch 2.0 rules, as in DOS"},
    {kAllPorts, "-DEATHMATCH", "pass", "deathmatch, as in DOS"},
    {kAllPorts, "-FAST", "pass", "fast monsters, as in DOS"},
    {kChocolateCrispy, "-LEFT", "pass", "left screen of three-screen mode, as in DOS"},
    {kDsda, "-LEFT", "drop", kUnknownStops},
    {kChocolateCrispy, "-NOJOY", "drop", "no such switch: the joystick is used only when the setup program turns it on"},
    {kDsda, "-NOJOY", "pass", "joystick off, as in DOS"},
    {kAllPorts, "-NOMONSTERS", "pass", "no monsters, as in DOS"},
    {kAllPorts, "-NOMUSIC", "pass", "no music, as in DOS"},
    {kAllPorts, "-NOSFX", "pass", "no sound effects, as in DOS"},
    {kAllPorts, "-NOSOUND", "pass", "no sound at all, as in DOS"},
    {kAllPorts, "-RESPAWN", "pass", "monsters respawn, as in DOS"},
    {kChocolateCrispy, "-RIGHT", "pass", "right screen of three-screen mode, as in DOS"},
    {kDsda, "-RIGHT", "drop", kUnknownStops},
    {kAllPorts, "-TURBO", "pass", "player speed in per cent, as in DOS"},
    {kAllPorts, "-CONFIG", "pass", "the configuration file to read (the port writes its own settings back into it)"},
    {kChocolateCrispy, "-NET", "%net", "Ravlo gives the number of players, and every player does the same, as in DOS: with one, the port hosts a game for one (-privateserver -nodes 1); with more, the wrapper looks on the local network for a game waiting for players and joins it (-connect ADDRESS), or else hosts one that starts when that many have joined (-privateserver -nodes N, not listed on the public master server); RAVLO_NET_HOST names a host to join instead, for players on other networks"},
    {kDsda, "-NET", "drop", "no network game, and dsda-doom stops at an option it does not know"},
    {kAllPorts, "-PLAYDEMO", "-playdemo %demo", "Ravlo passes the name without \".LMP\" and the port would add a lower-case \".lmp\", so the demo is passed by its own file name"},
    {kChocolateCrispy, "-LOADGAME", "pass", "saved-game slot 0 to 5, as in DOS"},
    {kDsda, "-LOADGAME", "drop", "dsda-doom 0.25 has no switch for it (it stops at -loadgame); load the game from its menu"},
    {kChocolateCrispy, "-RECORD", "pass", "records NAME.lmp, as DOS records NAME.LMP"},
    {kDsda, "-RECORD", "-complevel %complevel -record %1", "dsda-doom records only with a compatibility level; that of the game's DOS executable keeps the demo playable there"},
};

// Here each row is for one port, and its reason is printed in this order below the patch table.
constexpr PatchRow kPatchRows[] = {
    {"chocolate-doom", "-deh", "-dehlump", "loads a WAD's DEHACKED lump only when told to (-dehlump)"},
    {"crispy-doom", "-deh", "", "loads the DEHACKED lumps of the WADs it is given by itself"},
    {"dsda-doom", "-deh", "", "loads the DEHACKED lumps of the WADs it is given by itself, and stops at -dehlump"},
};
// clang-format on

}  // namespace

// Both spans look into the static arrays above without copying, so they stay valid for the whole
// run.
std::span<const std::string_view> supported_ports() { return kPorts; }
std::span<const RavloSwitch> ravlo_switches() { return kSwitches; }

namespace {

// Whether `port` is one of the words of `ports`.
bool row_holds_port(std::string_view ports, std::string_view port) {
  std::size_t at = 0;
  // After the last word `at` is one past the size, which ends the loop before substr could throw.
  // For "chocolate-doom crispy-doom" (26 characters) `at` goes 0, 15, 27.
  while (at <= ports.size()) {
    std::size_t end = ports.find(' ', at);
    if (end == std::string_view::npos) end = ports.size();
    // Whole words are compared, so "doom" does not match inside "crispy-doom" as a plain search
    // would.
    if (ports.substr(at, end - at) == port) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

// The first row that fits wins, so a switch and port should meet in one row only. For "dsda-doom"
// and "-LEFT" the first -LEFT row is passed over, as its ports lack dsda-doom, and the "drop" row
// is returned. The name is compared with its dash and in upper case, as the table has it; null
// means no row fits.
const SwitchRow* row_of(std::string_view port, std::string_view switch_name) {
  for (const SwitchRow& row : kRows) {
    if (row.name == switch_name && row_holds_port(row.ports, port)) return &row;
  }
  return nullptr;
}

// The pointer is into the static table, so the caller must not free it; null means that no row
// names the port.
const PatchRow* patch_row_of(std::string_view port) {
  for (const PatchRow& row : kPatchRows) {
    if (row_holds_port(row.ports, port)) return &row;
  }
  return nullptr;
}

namespace {

// Turns "chocolate-doom crispy-doom" into "chocolate-doom, crispy-doom" for the lists of reasons.
std::string listed(std::string_view ports) {
  std::string out;
  for (char c : ports) out += c == ' ' ? std::string(", ") : std::string(1, c);
  return out;
}

std::string table_head(std::string_view first_column) {
  std::string out = "| " + std::string(first_column) + " |";
  for (std::string_view port : kPorts) {
    out += ' ';
    out += port;
    out += " |";
  }
  // The rule needs one cell for the first column and one for each port, four with three ports, or
  // Markdown would not take the lines as a table.
  out += "\n|---|";
  for (std::size_t i = 0; i < std::size(kPorts); ++i) out += "---|";
  return out + "\n";
}

}  // namespace

std::string switches_markdown() {
  std::string out = table_head("switch");
  for (const RavloSwitch& ravlo : kSwitches) {
    out += "| `" + std::string(ravlo.name) + "` |";
    for (std::string_view port : kPorts) {
      const SwitchRow* row = row_of(port, ravlo.name);
      // The view points into the static row, so it outlives this loop.
      const std::string_view action = row ? row->action : "";
      if (action == "pass") {
        out += " passed |";
      } else if (action == "drop") {
        out += " dropped |";
      } else if (action == "%net") {
        // "%net" alone would tell a reader nothing, so the cell spells out the two forms it can
        // take. Other actions, such as "-playdemo %demo", are shown as they stand, with their %
        // words not filled in.
        out += " `-connect ADDRESS` or `-privateserver -nodes %1` |";
      } else {
        out += " `" + std::string(action) + "` |";
      }
    }
    out += "\n";
  }
  out += "\nWhy:\n\n";
  for (const RavloSwitch& ravlo : kSwitches) {
    // Going through the rows instead of the ports gives a row shared by several ports one line,
    // while a switch whose ports differ, such as -NOJOY, gets a line for each of its rows.
    for (const SwitchRow& row : kRows) {
      if (row.name != ravlo.name) continue;
      out += "- `" + std::string(row.name) + "`, " + listed(row.ports) + ": " +
             std::string(row.why) + ".\n";
    }
  }
  out += "\nDeHackEd patches of the WADs given with -FILE:\n\n";
  out += table_head("patch");
  out += "| a .deh or .bex of the same name beside the WAD |";
  for (std::string_view port : kPorts) {
    const PatchRow* row = patch_row_of(port);
    out += row ? " `" + std::string(row->beside) + " FILE` |" : std::string(" dropped |");
  }
  // The line break ends the row before it, which was left open while its cells were added.
  out += "\n| the WAD's own DEHACKED lump |";
  for (std::string_view port : kPorts) {
    const PatchRow* row = patch_row_of(port);
    // A row without a lump option means that the port needs none, so the cell says the port loads
    // the lump.
    out += row && !row->lump.empty() ? " `" + std::string(row->lump) + "` |"
                                     : std::string(" loaded by the port |");
  }
  // The first break ends the last row and the second leaves a blank line, which keeps the list out
  // of the table.
  out += "\n\n";
  for (const PatchRow& row : kPatchRows) {
    out += "- " + listed(row.ports) + ": " + std::string(row.why) + ".\n";
  }
  return out;
}

}  // namespace ravlo::gamedir
