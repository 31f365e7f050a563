// The check that the game's executable is in the current directory: a bare directory listing
// of its name, run through the command interpreter into a temporary file of Ravlo's own and
// read back, as the About window asks for it.
#pragma once

#include <string>
#include <string_view>

namespace ravlo::dos {
class CommandRunner;
class FileSystem;
}  // namespace ravlo::dos

namespace ravlo::program {

struct ExecutableListing {
  std::string text;     // as many characters as the executable's name; empty for no line
  std::string problem;  // why the check itself could not be made; empty when it was
};

// The bare listing of `executable` in the current directory, written into a temporary file
// and read back. The file is removed however the check ends, but only while it is still the
// one the check made.
ExecutableListing list_executable(dos::FileSystem& files, dos::CommandRunner& interpreter,
                                  std::string_view executable);

// How to make a game directory, where ravlo-gamedir is installed beside this program; empty
// where it is not.
std::string gamedir_hint(std::string_view executable);

}  // namespace ravlo::program
