// The terminal library's (ncurses' tinfo) reading of the terminfo database, as the reference
// the back end's own reader and filling-in are checked against. Only the tests link it.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/terminfo.h"

namespace ravlo::terminal::testing {

// The capabilities kept, as the library reads the entry of `type` where it finds it; nothing
// where it refuses the type (unknown, generic, a printing terminal), with its error code.
std::optional<TerminalDescription> library_description(const char* type, int& error);

// `format` filled in by the library's interpreter, every variable of its own 0 beforehand.
std::string library_fill(const std::string& format, int first, int second);

}  // namespace ravlo::terminal::testing
