// What the file choosers share: the guarded change of drive, and the refusal of a name that
// cannot be put on the game's command line or of a game's own main WAD.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/filesystem.h"
#include "platform/dos/quoting.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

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
inline void change_drive_guarded(forms::Form& self, int drive_list, int dir_list,
                                 int last_good_path) {
  forms::Control& drive = self[drive_list];
  forms::Control& directory = self[dir_list];
  forms::Control& last_good = self[last_good_path];
  const forms::Files& files = self.registry().files();
  for (;;) {
    try {
      const std::optional<std::string> there = files.nearest_directory(drive.drive());
      directory.set_path(there ? *there : drive.drive());
      last_good.set_caption(directory.path());
      return;
    } catch (const dos::Unreachable&) {
      // Only a drive or a path that cannot be reached is asked about: any other error (a
      // handler's own) goes on to end the program with its own message.
    }
    const int answer =
        self.registry().message_box(kDriveNotReady, forms::Buttons::kRetryCancel, "ERROR");
    if (answer == forms::kAnswerCancel) {
      std::optional<std::string> path = files.nearest_directory(last_good.caption());
      if (!path) path = files.nearest_directory(files.current_directory());
      if (!path) return;
      // Pointing the drive list back raises its change event, which moves the directory
      // list to the drive's current directory; the path is set after it so that the lists
      // end where the user left them.
      drive.set_drive(*path);
      try {
        directory.set_path(*path);
      } catch (const dos::Unreachable&) {
      }
      last_good.set_caption(directory.path());
      return;
    }
  }
}

// After the lists were read again (a program had the screen), a configuration file or demo
// chosen in a dialog that is put away may be gone from its list: its option is switched off,
// exactly as finishing the dialog with no file selected does, so that the game is never
// given the directory alone. A dialog still open is left to its finish button.
inline void drop_vanished_choices(forms::Registry& registry) {
  struct Choice {
    std::string_view form;
    std::string_view file_list;
    std::string_view option;
  };
  static constexpr Choice kChoices[] = {
      {"CONFIG", "Configfile", "configop"},
      {"PLAYDEMO", "playdemofile", "pPlaydemo"},
  };
  for (const Choice& choice : kChoices) {
    forms::Control& option = registry.form("OPTION")[choice.option];
    if (option.value() != 1) continue;
    forms::Form& chooser = registry.form(choice.form);
    if (!chooser.visible() && chooser[choice.file_list].file_name().empty()) option.set_value(0);
  }
}

// The games' own main WAD files are loaded anyway and are never added. Host names keep
// their case, so they are recognised in any case.
inline bool is_main_wad(std::string_view name) {
  constexpr std::array<std::string_view, 3> kMainWads = {"DOOM.WAD", "DOOM1.WAD", "DOOM2.WAD"};
  return std::any_of(kMainWads.begin(), kMainWads.end(), [name](std::string_view wad) {
    return forms::equal_ignoring_case(name, wad);
  });
}

// True when `name` can reach the command line; otherwise says so and returns false.
inline bool passable(forms::Form& self, std::string_view name) {
  if (dos::command_word(name)) return true;
  self.registry().message_box(kUnpassableName, forms::Buttons::kOk, "ERROR");
  return false;
}

}  // namespace ravlo::program::choosers
