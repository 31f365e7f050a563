// Putting a name on a command line so that it stays exactly one argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravlo::dos {

// The name as it goes on a command line: in double quotes when it holds a blank, a tab, '<',
// '>' or '|'; unchanged otherwise; nullopt when no quoting makes it safe (a double quote or a
// control character).
std::optional<std::string> command_word(std::string_view name);

}  // namespace ravlo::dos
