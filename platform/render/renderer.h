// Draws the desktop and the visible forms, bottom to top, into an 80 x 25 frame.
#pragma once

#include "platform/forms/narrator.h"
#include "platform/forms/registry.h"
#include "platform/screen/cells.h"

namespace ravlo::render {

// The whole screen as the forms' state gives it, with the mouse cursor and the text caret.
screen::Frame render(const forms::Registry& registry);

// The screen-reader mode's words as a back end shows them: each character made safe as a
// cell's glyph is.
screen::Words words_of(const forms::Utterance& utterance);

}  // namespace ravlo::render
