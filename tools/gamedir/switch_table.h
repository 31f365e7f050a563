// How each supported port gets each of Ravlo's switches, as data: the wrappers are made
// from it and --switches prints it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ravlo::gamedir {

// Supported ports, in the order they are chosen when --port is not given: closest to the
// DOS games first.
std::span<const std::string_view> supported_ports();

// One of Ravlo's switches and how many words follow it (kAll: every word up to the next
// that starts with "-", as the ports read a list of files).
struct RavloSwitch {
  static constexpr int kAll = 999;
  std::string_view name;
  int values;
};
std::span<const RavloSwitch> ravlo_switches();

// One row: the ports it holds for ("a b c"), the switch, the action and why. The action
// is "pass" (the port's own lower-case spelling with the same values), "drop", or the
// port's words, where %1 is the switch's first value, %* all its values, %demo the demo
// file of that name in the current directory and %complevel the compatibility level of
// the game's DOS executable; "%net" is -NET's network game (netplay.h), joined or hosted.
struct SwitchRow {
  std::string_view ports;
  std::string_view name;
  std::string_view action;
  std::string_view why;
};

// How a port loads the DeHackEd patches of the WADs given with -FILE: a ".deh" or ".bex"
// of the same name beside a WAD (`beside`, the port's switch for it), and the WAD's own
// DEHACKED lump (`lump`: the switch that makes the port load it, or empty where it does
// so by itself).
struct PatchRow {
  std::string_view ports;
  std::string_view beside;
  std::string_view lump;
  std::string_view why;
};

// The row of `port` for `switch_name`; nullptr when the table has none.
const SwitchRow* row_of(std::string_view port, std::string_view switch_name);
const PatchRow* patch_row_of(std::string_view port);

// The table as Markdown, as docs/source-ports.md holds it.
std::string switches_markdown();

}  // namespace ravlo::gamedir
