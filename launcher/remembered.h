// Remembered choices (--remember): what the user set in every dialog, read from the forms'
// controls, kept in a small text file per game directory and name, and put back through
// the controls (and so through the forms' own events) at the next start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/registry.h"

namespace ravlo::program {

// One control's setting: its form and name, what is kept of it ("value" of a check box,
// option button or scroll bar, "item" of a list box, "text" of a text box, "drive", "path"
// of a directory list, "file" of a file list) and the kept text.
struct RememberedControl {
  std::string form;
  std::string control;
  std::string kind;
  std::string value;
  friend bool operator==(const RememberedControl&, const RememberedControl&) = default;
};

struct Remembered {
  std::string game;  // "DOOM" or "DOOM II"; empty when none was chosen
  std::vector<RememberedControl> controls;
  std::vector<std::string> wads;  // the filled WAD slots, the first slot first
  friend bool operator==(const Remembered&, const Remembered&) = default;
};

// The file text, readable by a person. `game_directory` (a host path) and `name` are
// written into it, so that a file that belongs elsewhere is known as foreign.
std::string remembered_text(const Remembered& remembered, std::string_view game_directory,
                            std::string_view name);
// The choices in such a text; nullopt with a one-line `problem` for a foreign or
// malformed one.
std::optional<Remembered> parse_remembered(std::string_view text, std::string_view game_directory,
                                           std::string_view name, std::string& problem);

// Where the choices of one name for one game directory are kept.
class MemoryFile {
 public:
  // The file for `name` in this process's current directory (by its real path), under
  // $XDG_STATE_HOME/ravlo or ~/.local/state/ravlo. nullopt with `problem` when there is no
  // current directory or no home to keep it in.
  static std::optional<MemoryFile> for_current_directory(std::string name, std::string& problem);
  MemoryFile(std::string state_directory, std::string game_directory, std::string name);

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }
  const std::string& game_directory() const { return game_directory_; }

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

// The game's name and the settings of every loaded form's enabled controls that hold one,
// and the WAD slots.
Remembered collect_choices(forms::Registry& registry);

// Gives the focus of the About window to the button of the remembered game.
void focus_remembered_game(forms::Registry& registry, const Remembered& remembered);

// Puts the choices back, in the order the forms rely on: drives, then directories (their
// change events make the file lists follow), then check boxes and option buttons (their
// clicks set the file patterns and open their dialogs), scroll bars, text boxes, the list
// selections and the WAD slots. A dialog that a check box opened is then finished with its
// own button, as the user would, which switches off an option whose file is gone; the
// forms that opened are hidden again. A directory, file or WAD that no longer exists is
// left out with a line in the returned notes. A file naming a form or control that does not
// exist changes nothing and says so.
std::vector<std::string> restore_choices(forms::Registry& registry, const Remembered& remembered);

}  // namespace ravlo::program
