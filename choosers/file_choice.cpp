#include "choosers/file_choice.h"

#include <optional>
#include <string>

#include "platform/dos/filesystem.h"
#include "platform/dos/quoting.h"
#include "platform/forms/registry.h"

namespace ravlo::program::choosers {

void change_drive_guarded(forms::Form& self, int drive_list, int dir_list, int last_good_path) {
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

bool passable(forms::Form& self, std::string_view name) {
  if (dos::command_word(name)) return true;
  self.registry().message_box(kUnpassableName, forms::Buttons::kOk, "ERROR");
  return false;
}

}  // namespace ravlo::program::choosers
