// What the file choosers share: the guarded change of drive, and the refusal of a name that
// cannot be put on the game's command line.
#pragma once

#include <string_view>

namespace ravlo::forms {
class Form;
}

namespace ravlo::program::choosers {

inline constexpr std::string_view kDriveNotReady = "Disk drive not ready...";
// Said when a name holds a double quote or a control character.
inline constexpr std::string_view kUnpassableName = "This name cannot be passed to the game.";

// The directory list follows the drive list to that drive's current directory (or the nearest
// directory above it that is still there), and the last good path is recorded. A drive that
// does not answer is asked again until it does (Retry), or the lists go back to the last good
// path (Cancel). That path may be gone meanwhile (deleted, or its drive taken away): they go
// to the nearest directory still there, up to its drive's root, else up from the current
// directory; with none left at all they stay where they are. A vanished path never ends the
// program.
void change_drive_guarded(forms::Form& self, int drive_list, int dir_list, int last_good_path);

// True when `name` can reach the command line; otherwise says so and returns false.
bool passable(forms::Form& self, std::string_view name);

}  // namespace ravlo::program::choosers
