// What the main window checks once a program it ran gives the screen back.
#pragma once

#include "platform/forms/registry.h"

namespace ravlo::program {

// After the lists were read again (a program had the screen), a configuration file or demo
// chosen in a dialog that is put away may be gone from its list: its option is switched off,
// exactly as finishing the dialog with no file selected does, so that the game is never
// given the directory alone. A dialog still open is left to its finish button.
void drop_vanished_choices(forms::Registry& registry);

}  // namespace ravlo::program
