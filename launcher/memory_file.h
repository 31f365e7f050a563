// Where the remembered choices of one name for one game directory are kept, and how a
// file of them is read, replaced whole and removed.
#pragma once

#include <optional>
#include <string>

#include "launcher/remembered_format.h"

namespace ravlo::program {

// Where the choices of one name for one game directory are kept.
class MemoryFile {
 public:
  // The file for `name` in this process's current directory (by its real path), under
  // $XDG_STATE_HOME/ravlo or ~/.local/state/ravlo. nullopt with `problem` when there is no
  // current directory or no home to keep it in.
  static std::optional<MemoryFile> for_current_directory(std::string name, std::string& problem);
  MemoryFile(std::string state_directory, std::string game_directory, std::string name);

  const std::string& path() const { return path_; }

  // The choices kept; nullopt with a one-line `problem` (missing, unreadable, foreign,
  // malformed).
  std::optional<Remembered> read(std::string& problem) const;
  // Writes a new file of this save's own beside the old one (its name with "~new-" and six
  // letters added), syncs it, renames it into its place and syncs the directory, so that
  // the file is only ever replaced by a complete one, also while another process saves
  // the same file; false with `problem` when this save is not in place.
  bool write(const Remembered& remembered, std::string& problem) const;
  // false with `problem` when there was nothing to remove or it cannot be removed.
  bool remove(std::string& problem) const;

 private:
  std::string state_directory_;
  std::string game_directory_;
  std::string name_;
  std::string path_;
};

}  // namespace ravlo::program
