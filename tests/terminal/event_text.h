// An input event as one short readable line ("Alt+'x'", "Ctrl+Up", "mouse press b0 3,4"),
// so that tables of expected events and what a test program shows read alike.
#pragma once

#include <string>

#include "platform/screen/cells.h"
#include "platform/screen/input.h"

namespace ravlo::terminal {

inline std::string event_text(const screen::InputEvent& e) {
  using Type = screen::InputEvent::Type;
  std::string out;
  if (e.alt) out += "Alt+";
  if (e.ctrl) out += "Ctrl+";
  if (e.shift) out += "Shift+";
  if (e.type == Type::kMouse) {
    static const char* const kActions[] = {"press", "release", "move", "wheel-up", "wheel-down"};
    out += std::string("mouse ") + kActions[static_cast<int>(e.action)] + " b" +
           std::to_string(e.button) + " " + std::to_string(e.x) + "," + std::to_string(e.y);
    if (e.double_click) out += " double";
    return out;
  }
  if (e.type == Type::kResize) return out + "resize";
  if (e.type == Type::kHangUp) return out + "hang-up";
  if (e.type == Type::kPaste) return out + "paste '" + e.text + "'";
  static const char* const kKeys[] = {"none",      "char",   "Enter",  "Escape", "Tab",  "BackTab",
                                      "Backspace", "Delete", "Insert", "Up",     "Down", "Left",
                                      "Right",     "Home",   "End",    "PgUp",   "PgDn"};
  if (e.key == screen::Key::kChar) {
    std::string utf8;
    screen::append_utf8(utf8, e.ch);
    return out + "'" + utf8 + "'";
  }
  return out + kKeys[static_cast<int>(e.key)];
}

}  // namespace ravlo::terminal
