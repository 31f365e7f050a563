// A bare program on the terminal back end, for the end-to-end tests: it draws a fixed
// screen, shows the last input event it got, and does on request what the program does
// with the terminal (hand it to a child, clear it, beep, fail).
//
// Keys: q ends; h runs $PROBE_CHILD with the terminal handed over; c clears; b beeps;
// k shows or hides the caret; e throws an error out of the loop; a aborts.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/screen/cells.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/terminal/event_text.h"

namespace {

using ravlo::screen::Cell;
using ravlo::screen::Frame;
using ravlo::screen::InputEvent;

// Writes UTF-8 text into a row (the event texts hold whatever was typed).
void put_text(Frame& frame, int x, int y, std::string_view text, std::uint8_t fg, std::uint8_t bg) {
  for (std::size_t i = 0; i < text.size() && ravlo::screen::CellBuffer::contains(x, y);) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t glyph = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      glyph = (glyph << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    frame.cells.at(x++, y) = Cell{glyph, fg, bg};
  }
}

Frame probe_frame(int events, const std::string& last, bool caret) {
  using namespace ravlo::screen;
  Frame frame;
  frame.cells.fill(Cell{U' ', kLightGrey, kBlue});
  put_text(frame, 0, 0, "Ravlo terminal probe", kYellow, kBlue);
  // A double-line box with a caption, drawn from code page 437 codes.
  const int left = 2, top = 2, right = 40, bottom = 6;
  for (int x = left; x <= right; ++x) {
    frame.cells.at(x, top) = Cell{cp437_to_unicode(0xCD), kBlack, kLightGrey};
    frame.cells.at(x, bottom) = Cell{cp437_to_unicode(0xCD), kBlack, kLightGrey};
  }
  for (int y = top; y <= bottom; ++y) {
    for (int x = left + 1; x < right; ++x) frame.cells.at(x, y).bg = kLightGrey;
    frame.cells.at(left, y) = Cell{cp437_to_unicode(0xBA), kBlack, kLightGrey};
    frame.cells.at(right, y) = Cell{cp437_to_unicode(0xBA), kBlack, kLightGrey};
  }
  frame.cells.at(left, top).glyph = cp437_to_unicode(0xC9);
  frame.cells.at(right, top).glyph = cp437_to_unicode(0xBB);
  frame.cells.at(left, bottom).glyph = cp437_to_unicode(0xC8);
  frame.cells.at(right, bottom).glyph = cp437_to_unicode(0xBC);
  put_text(frame, 18, top, " Probe ", kBlack, kLightGrey);
  frame.cells.at(4, 4) = Cell{cp437_to_unicode(0xB0), kDarkGrey, kLightGrey};  // light shade
  frame.cells.at(5, 4) = Cell{cp437_to_unicode(0xDB), kRed, kLightGrey};       // full block
  put_text(frame, 0, 8,
           std::string("#").append(std::to_string(events)).append(" last: ").append(last),
           kBrightWhite, kBlue);
  put_text(frame, 69, 24, "bottom-end", kBlack, kCyan);
  frame.cursor_placed = caret;
  frame.caret_visible = caret;
  frame.caret_x = 10;
  frame.caret_y = 12;
  return frame;
}

// Runs a shell command and waits for it, the way the program runs its commands: no signal
// is ignored here, so the child and the back end meet them as they are.
int run_child(const char* command) {
  const char* argv[] = {"sh", "-c", command, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run() {
  ravlo::terminal::TerminalBackend backend;
  int events = 0;
  std::string last = "none";
  bool caret = false;
  for (;;) {
    backend.present(probe_frame(events, last, caret));
    const InputEvent event = backend.read_input();
    if (event.type == InputEvent::Type::kHangUp) return 3;
    ++events;
    last = ravlo::terminal::event_text(event);
    if (event.type != InputEvent::Type::kKey || event.key != ravlo::screen::Key::kChar ||
        event.alt || event.ctrl) {
      continue;
    }
    switch (event.ch) {
      case U'q':
        return 0;
      case U'h': {
        backend.suspend();
        const char* child = std::getenv("PROBE_CHILD");
        const int status = run_child(child != nullptr ? child : "true");
        backend.resume();
        last = "child " + std::to_string(status);
        break;
      }
      case U'c':
        backend.clear();
        break;
      case U'b':
        backend.beep();
        break;
      case U'k':
        caret = !caret;
        break;
      case U'e':
        throw std::runtime_error("probe error");
      case U'a':
        std::abort();
      default:
        break;
    }
  }
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& error) {
    // The back end is gone by now, so the message lands on a normal terminal.
    std::cerr << "ravlo_backend_probe: " << error.what() << "\n";
    return 1;
  }
}
