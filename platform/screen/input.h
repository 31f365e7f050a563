// Keyboard and mouse input as the forms see it, decoded by a back end.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ravlo::screen {

enum class Key : std::uint8_t {
  kNone,
  kChar,  // a printable character in `ch`
  kEnter,
  kEscape,
  kTab,
  kBackTab,
  kBackspace,
  kDelete,
  kInsert,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
};

enum class MouseAction : std::uint8_t { kPress, kRelease, kMove, kWheelUp, kWheelDown };

struct InputEvent {
  enum class Type : std::uint8_t {
    kKey,
    kMouse,
    kResize,  // the terminal changed size: show the screen again
    kHangUp,  // no more input will come (end of file, hang-up)
    kPaste,   // text the terminal pasted (bracketed paste), in `text`: never keys
  };
  Type type = Type::kKey;
  // Keys. `alt` marks Alt+key (Escape followed by the key on a terminal). `shift` is known
  // only for keys that are not characters (Shift+Left extends a text box's selection).
  Key key = Key::kNone;
  char32_t ch = 0;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  // Mouse, in screen cells. `button` is 0 left, 1 middle, 2 right; `double_click` is set
  // on the second press of a double click.
  MouseAction action = MouseAction::kMove;
  int button = 0;
  int x = 0;
  int y = 0;
  bool double_click = false;
  // A paste: the bytes the terminal sent between its paste brackets, as they came (UTF-8
  // from a UTF-8 terminal; line breaks and other controls included).
  std::string text;

  static InputEvent key_press(Key k) {
    InputEvent e;
    e.key = k;
    return e;
  }
  static InputEvent character(char32_t c, bool alt = false) {
    InputEvent e;
    e.key = Key::kChar;
    e.ch = c;
    e.alt = alt;
    return e;
  }
  static InputEvent paste(std::string pasted) {
    InputEvent e;
    e.type = Type::kPaste;
    e.text = std::move(pasted);
    return e;
  }
  static InputEvent mouse(MouseAction a, int x, int y, int button = 0) {
    InputEvent e;
    e.type = Type::kMouse;
    e.action = a;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
  }
};

}  // namespace ravlo::screen
