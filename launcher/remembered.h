// Remembered choices (--remember): what the user set in every dialog, read from the forms'
// controls, kept in a small text file per game directory and name, and put back through
// the controls (and so through the forms' own events) at the next start.
#pragma once

#include <string>
#include <vector>

#include "launcher/memory_file.h"
#include "launcher/remembered_format.h"
#include "platform/forms/registry.h"

namespace ravlo::program {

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
