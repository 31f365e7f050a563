#include "platform/terminal/terminfo.h"

#include "platform/terminal/cell_writer.h"

// term.h names every capability as a macro ("columns", "lines"): it comes after every
// header of ours, and only this unit sees it.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace ravlo::terminal {

void load_terminal_description(const char* type) {
  if (type == nullptr) type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    throw std::runtime_error("TERM is not set; Ravlo needs to know the terminal's type");
  }
  // LINES and COLUMNS describe some other moment's terminal, and absurd values there once
  // made the terminal library allocate without bound.
  use_env(FALSE);
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    if (error < 0) throw std::runtime_error("the terminfo database cannot be found");
    throw std::runtime_error(std::string("unknown terminal type: ") + type);
  }
  if (terminal_capability("cup").empty()) {
    unload_terminal_description();
    throw std::runtime_error(std::string("the terminal type ") + type +
                             " cannot place the cursor; Ravlo needs one that can");
  }
}

void unload_terminal_description() {
  if (TERMINAL* loaded = set_curterm(nullptr)) del_curterm(loaded);
}

std::string fill_capability(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* text = tiparm(format.c_str(), first, second);
  return text != nullptr ? text : std::string();
}

std::string terminal_capability_with(const char* name, int first, int second) {
  return fill_capability(terminal_capability(name), first, second);
}

int terminal_number(const char* name) {
  const int value = tigetnum(name);
  return value > 0 ? value : 0;
}

}  // namespace ravlo::terminal
