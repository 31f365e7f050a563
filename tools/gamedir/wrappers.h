// The texts of DOOM.EXE, DOOM2.EXE and SETUP.EXE: small POSIX shell scripts that start a
// port with an IWAD and Ravlo's switches, translated as the switch table says.
#pragma once

#include <string>
#include <string_view>

namespace ravlo::gamedir {

// The line that marks a wrapper as this command's own; only such files are replaced.
inline constexpr std::string_view kMarker =
    "# Made by ravlo-gamedir; running ravlo-gamedir again replaces this file.";

// The text as one single-quoted shell word.
std::string shell_quote(std::string_view text);

struct GameWrapper {
  std::string name;     // DOOM.EXE or DOOM2.EXE
  std::string port;     // one of the supported ports
  std::string program;  // its absolute path
  std::string iwad;     // the IWAD's absolute path
  int complevel = 2;
  std::string gamedir;  // ravlo-gamedir's own path, for -NET (empty: hosting only)
};
std::string game_wrapper_text(const GameWrapper& wrapper);

// SETUP.EXE: runs `program` (empty: the port has no setup program, and it says so).
std::string setup_wrapper_text(std::string_view port, std::string_view program);

}  // namespace ravlo::gamedir
