#include "tests/terminal/terminfo_library.h"

// term.h names every capability as a macro ("columns", "lines"): it comes after every
// header of ours, and only this unit sees it.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ravlo::terminal::testing {
namespace {

std::string without_padding(const char* value) {
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    const char* close = p[0] == '$' && p[1] == '<' ? std::strchr(p, '>') : nullptr;
    if (close != nullptr) {
      p = close;
    } else {
      text += *p;
    }
  }
  return text;
}

// Sets each of the library's 52 variables to 0: they keep their values from one filling-in
// to the next, and the back end's start from 0 each time.
const std::string& clearing_format() {
  static const std::string format = [] {
    std::string text;
    for (const char* letters : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
      for (const char* c = letters; *c != '\0'; ++c) text += std::string("%{0}%P") + *c;
    }
    return text;
  }();
  return format;
}

}  // namespace

std::optional<TerminalDescription> library_description(const char* type, int& error) {
  use_env(FALSE);
  error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    // A refused entry (a generic type, a printing terminal) may have been loaded all the same.
    if (TERMINAL* refused = set_curterm(nullptr)) del_curterm(refused);
    return std::nullopt;
  }
  TerminalDescription description;
  for (std::size_t i = 0; i < TerminalDescription::kKept; ++i) {
    std::string name(TerminalDescription::kept_name(i));
    TerminalDescription::Value& value = description.values()[i];
    switch (TerminalDescription::kept_kind(i)) {
      case TerminalDescription::Kind::kFlag:
        value.number = tigetflag(name.c_str()) > 0 ? 1 : 0;
        break;
      case TerminalDescription::Kind::kNumber:
        value.number = std::max(0, tigetnum(name.c_str()));
        break;
      case TerminalDescription::Kind::kString:
        if (const char* text = tigetstr(name.c_str());
            text != nullptr && text != reinterpret_cast<const char*>(-1)) {
          value.text = without_padding(text);
        }
        break;
    }
  }
  if (TERMINAL* loaded = set_curterm(nullptr)) del_curterm(loaded);
  return description;
}

std::string library_fill(const std::string& format, int first, int second) {
  tiparm(clearing_format().c_str());
  const char* text = tiparm(format.c_str(), first, second);
  return text != nullptr ? text : std::string();
}

}  // namespace ravlo::terminal::testing
