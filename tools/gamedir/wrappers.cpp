/*
 * Puts shell scripts together as text; the switches are translated later, when a script runs. A
 * game script is a header, its settings as shell variables, shared functions, the argument loop
 * and the start of the game. The order of the pieces matters: kGameStart ends inside a case
 * statement, translation_code fills in its branches, and kGameEnd closes it, while the bodies read
 * variables that the settings must already have set. The branches only set variables, and kGameEnd
 * acts on them. The setup script shares the header and functions but passes its arguments on
 * unchanged.
 */
#include "tools/gamedir/wrappers.h"

#include "tools/gamedir/switch_table.h"
#include "tools/gamedir/text.h"

namespace ravlo::gamedir {
namespace {

// -FILE as -[Ff][Ii][Ll][Ee]: the wrapper matches Ravlo's switches in any case.
std::string any_case(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += '[';
      out += c;
      out += static_cast<char>(c - 'A' + 'a');
      out += ']';
    } else if (c >= 'a' && c <= 'z') {
      out += '[';
      out += static_cast<char>(c - 'a' + 'A');
      out += c;
      out += ']';
    } else {
      // Digits and the leading "-" have no case, so they stand in the pattern as they are.
      out += c;
    }
  }
  return out;
}

// What every wrapper has after its settings: words printed as they are, words shown
// quoted, whether a window can open, and the wait for Enter before Ravlo comes back.
constexpr std::string_view kCommon = R"sh(
say() { printf '%s\n' "$*"; }

show_words() {
  for word in "$@"; do printf ' "%s"' "$word"; done
}

# An X or Wayland display, or SDL told where to draw.
has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${SDL_VIDEODRIVER:-}" ]
}

wait_for_enter() {
  say "$1"
  { read -r answer </dev/tty; } 2>/dev/null || true
}
)sh";

// A game wrapper after the common part, up to the branches of its port's switches.
constexpr std::string_view kGameStart = R"sh(
set -f

# The first of the names given that is a file, in the current directory or in the
# directory the first name gives, whatever the case of its name; nothing when none is.
file_in_any_case() {
  case $1 in
    */*) directory=${1%/*}/ ;;
    *) directory= ;;
  esac
  wanted=
  for name in "$@"; do wanted="$wanted${name##*/}/"; done
  set +f
  found=$(for file in "$directory"*; do printf '%s\n' "${file##*/}"; done |
    WANTED=$wanted awk '
    BEGIN { n = split(toupper(ENVIRON["WANTED"]), names, "/"); for (i = n - 1; i > 0; i--) rank[names[i]] = i }
    toupper($0) in rank && (best == "" || rank[toupper($0)] < rank[toupper(best)]) { best = $0 }
    END { if (best != "") print best }')
  set -f
  if [ -n "$found" ] && [ -f "$directory$found" ]; then printf '%s' "$directory$found"; fi
}

# The demo file of that name, whatever the case of its name and of ".lmp"; the name
# itself when there is none.
demo_file() {
  case $1 in
    *.[Ll][Mm][Pp]) found=$(file_in_any_case "$1") ;;
    *) found=$(file_in_any_case "$1.LMP") ;;
  esac
  printf '%s' "${found:-$1}"
}

# The DeHackEd patch of a WAD: a ".deh" or else a ".bex" of the same name beside it.
patch_of_wad() {
  case $1 in
    *.[Ww][Aa][Dd]) file_in_any_case "${1%.*}.DEH" "${1%.*}.BEX" ;;
  esac
}

received=$(show_words "$@")
net_players=

# Each argument is read from the front and the port's words are put at the back, so
# that once all $left arguments are read "$@" is the port's command line.
left=$#
while [ "$left" -gt 0 ]; do
  word=$1
  shift
  left=$((left - 1))
  max=-1
  wads=
  case $word in
)sh";

// max is still -1 when no branch matched, and the word then moves to the back unchanged. Otherwise
// values are taken until max, the last unread argument or a word starting with "-". With "-FILE
// a.wad b.wad -X" and a max of 999, left is 3 after the switch and taken stops at 2; the port's
// words go to the back, then the shift drops both values and left becomes 1. The shift has to come
// last, because the values are read by position. $action is split into words unquoted, which needs
// the set -f of kGameStart to keep %* from matching file names.
constexpr std::string_view kGameEnd = R"sh(  esac
  if [ "$max" -lt 0 ]; then
    set -- "$@" "$word"
    continue
  fi
  taken=0
  while [ "$taken" -lt "$max" ] && [ "$taken" -lt "$left" ]; do
    eval "value=\${$((taken + 1))}"
    case $value in -*) break ;; esac
    taken=$((taken + 1))
  done
  first=${1-}
  if [ "$action" = drop ]; then
    say "$name: $word is left out for $port: $why." >&2
  else
    for part in $action; do
      case $part in
        %1) if [ "$taken" -ge 1 ]; then set -- "$@" "$first"; fi ;;
        %demo) if [ "$taken" -ge 1 ]; then set -- "$@" "$(demo_file "$first")"; fi ;;
        %complevel) set -- "$@" "$complevel" ;;
        %net) if [ "$taken" -ge 1 ]; then net_players=$first; fi ;;
        %\*)
          i=1
          while [ "$i" -le "$taken" ]; do
            eval "set -- \"\$@\" \"\${$i}\""
            i=$((i + 1))
          done
          ;;
        *) set -- "$@" "$part" ;;
      esac
    done
  fi
  if [ -n "$wads" ]; then
    # The WADs' DeHackEd patches: those beside them, then their own DEHACKED lumps.
    i=1 patches=0 wad_found=
    while [ "$i" -le "$taken" ]; do
      eval "wad=\${$i}"
      patch=$(patch_of_wad "$wad")
      if [ -n "$patch" ]; then
        if [ "$patches" -eq 0 ]; then set -- "$@" "$patch_switch"; fi
        set -- "$@" "$patch"
        patches=$((patches + 1))
      fi
      if [ -f "$wad" ]; then wad_found=yes; fi
      i=$((i + 1))
    done
    if [ -n "$wad_found" ] && [ -n "$lump_switch" ]; then set -- "$@" "$lump_switch"; fi
  fi
  shift "$taken"
  left=$((left - taken))
done

# -NET: a game of one player is hosted at once; with more, ravlo-gamedir looks on the local
# network for a game waiting for players and joins it, or else hosts one.
case $net_players in
  '') ;;
  [2-8]) ;;
  *)
    set -- "$@" -privateserver -nodes "$net_players"
    net_players=
    ;;
esac

if [ -x "$program" ] && [ -r "$iwad" ] && has_display; then
  if [ -n "$net_players" ]; then
    if [ -x "$gamedir" ]; then
      exec "$gamedir" --net-game --name "$name" --game "$net_game" --players "$net_players" \
        -- "$program" -iwad "$iwad" "$@"
    fi
    say "$name: ${gamedir:-ravlo-gamedir} is not there to look for a game to join; hosting one for $net_players players" >&2
    set -- "$@" -privateserver -nodes "$net_players"
  fi
  exec "$program" -iwad "$iwad" "$@"
fi
if [ -n "$net_players" ]; then
  set -- "$@" -privateserver -nodes "$net_players"
fi
if [ -n "$received" ]; then
  say "$name was started with:$received"
else
  say "$name was started with no arguments."
fi
say "It would run:$(show_words "$program" -iwad "$iwad" "$@")"
if [ -n "$net_players" ]; then
  say "(Unless a game waiting for players is found on the network first: it would join that one with -connect.)"
fi
if [ ! -x "$program" ]; then
  say "($program is not installed, so the game is not started.)"
elif [ ! -r "$iwad" ]; then
  say "($iwad is not installed, so the game is not started.)"
else
  say "(No display here, so $port is not started.)"
fi
wait_for_enter "Press Enter to end the game; Ravlo ends with it."
)sh";

// exec replaces the shell, so the wait for Enter is reached only when no program was started. The
// test for an empty $program comes first, as that means there is nothing to run or to report as
// not installed.
constexpr std::string_view kSetupBody = R"sh(
if [ -z "$program" ]; then
  say "$port has no setup program; its settings are in its own menus."
elif [ -x "$program" ] && has_display; then
  exec "$program" -game doom "$@"
else
  if [ $# -eq 0 ]; then
    say "$name was started with no arguments."
  else
    say "$name was started with:$(show_words "$@")"
  fi
  say "It would run:$(show_words "$program" -game doom "$@")"
  if [ ! -x "$program" ]; then
    say "($program is not installed, so it is not started.)"
  else
    say "(No display here, so $(basename "$program") is not started.)"
  fi
fi
wait_for_enter "Press Enter to go back to Ravlo."
)sh";

// One case branch per switch of Ravlo: how many values it takes, what the port gets
// instead (the action) and why; -FILE's branch also marks its values as WADs.
std::string translation_code(std::string_view port) {
  std::string out;
  for (const RavloSwitch& ravlo : ravlo_switches()) {
    const SwitchRow* row = row_of(port, ravlo.name);
    // Without a branch, max would stay at -1 and the script would hand Ravlo's word to the port
    // untranslated.
    if (row == nullptr) continue;  // the table's own test makes sure there is none
    // A "pass" row becomes an ordinary action, so the script needs no special case for it: -FILE
    // turns into "-file %*".
    const std::string todo =
        row->action == "pass" ? lower(ravlo.name) + " %*" : std::string(row->action);
    // The pattern stays unquoted, since quotes would make its brackets literal. The action and the
    // reason are quoted because they hold spaces, and %* must reach the loop as text.
    out += "    " + any_case(ravlo.name) + ") max=" + std::to_string(ravlo.values) +
           " action=" + shell_quote(todo) + " why=" + shell_quote(row->why);
    // kGameStart clears wads for each argument, so the search for patches runs for this switch's
    // values alone.
    if (ravlo.name == "-FILE") out += " wads=yes";
    out += " ;;\n";
  }
  return out;
}

// The "#!" line has to be the very first for the system to run the script with /bin/sh, so the
// marker comes second.
std::string head() { return "#!/bin/sh\n" + std::string(kMarker) + "\n"; }

}  // namespace

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // added and the quoting opened again: it's becomes 'it'\''s'. Empty text still gives one
      // word, ''.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string game_wrapper_text(const GameWrapper& wrapper) {
  // Null when the table has no row for the port; both patch settings are then written empty.
  const PatchRow* patches = patch_row_of(wrapper.port);
  std::string out = head();
  out += "# Starts " + wrapper.port + " with " + base_name(wrapper.iwad) +
         " and the switches Ravlo gives it, as\n# \"ravlo-gamedir --switches\" shows.\n";
  // With set -u an unset variable ends the script, so each setting is written even when it is
  // empty. The name and port are not quoted here and must be single words without characters
  // special to the shell; the paths may hold spaces or quotes.
  out += "set -eu\nname=" + wrapper.name + "\nport=" + wrapper.port +
         "\nprogram=" + shell_quote(wrapper.program) + "\niwad=" + shell_quote(wrapper.iwad) +
         "\ncomplevel=" + std::to_string(wrapper.complevel) + "\n";
  out +=
      "# A patch beside a WAD goes with $patch_switch; $lump_switch loads the WADs' own\n"
      "# DEHACKED lumps (none: the port does so by itself).\n";
  // These too are written unquoted, so each must be one plain word or empty. An empty lump_switch
  // makes kGameEnd add nothing for the WADs' own lumps.
  out += "patch_switch=" + std::string(patches ? patches->beside : "") +
         "\nlump_switch=" + std::string(patches ? patches->lump : "") + "\n";
  out +=
      "# What looks for a network game to join (-NET with two players or more), and the\n"
      "# game it looks for.\n";
  // An empty path becomes '', which fails the script's -x test, so it hosts the game itself. Any
  // name but exactly DOOM.EXE gives doom2.
  out += "gamedir=" + shell_quote(wrapper.gamedir) +
         "\nnet_game=" + std::string(wrapper.name == "DOOM.EXE" ? "doom" : "doom2") + "\n";
  out += kCommon;
  // file_in_any_case joins the wanted names as "A.DEH/A.BEX/" and ranks them by place, so the
  // earlier name wins when both files exist; its awk loop starts at n - 1 to skip the empty part
  // after the last slash.
  out += kGameStart;
  out += translation_code(wrapper.port);
  out += kGameEnd;
  return out;
}

std::string setup_wrapper_text(std::string_view port, std::string_view program) {
  std::string out = head();
  out += "# Runs the setup program of " + std::string(port) + ".\n";
  // An empty program is written as '', which kSetupBody tests for before anything else.
  out += "set -eu\nname=SETUP.EXE\nport=" + std::string(port) +
         "\nprogram=" + shell_quote(program) + "\n";
  out += kCommon;
  out += kSetupBody;
  return out;
}

}  // namespace ravlo::gamedir
