// The terminal's description from the terminfo database, as the cell writer and the back
// end read it. Only the description: no curses screen is set up.
#pragma once

#include <string>

namespace ravlo::terminal {

// Loads the description of the terminal named by TERM (or `type`) for standard output. The size
// variables LINES and COLUMNS are never read: the size comes from the terminal alone.
// Raises std::runtime_error, with a one-line message that names what is missing, when TERM
// is unset or unknown, or when the terminal cannot place the cursor.
void load_terminal_description(const char* type = nullptr);
// Frees the description loaded last; terminfo strings read before are then gone.
void unload_terminal_description();
// A parameterised capability (as read) filled in; empty when `format` is.
std::string fill_capability(const std::string& format, int first, int second = 0);
// A string capability with its two parameters filled in, padding left out; empty when the
// terminal lacks it.
std::string terminal_capability_with(const char* name, int first, int second);
// A numeric capability of the loaded description; 0 when it has none.
int terminal_number(const char* name);

}  // namespace ravlo::terminal
