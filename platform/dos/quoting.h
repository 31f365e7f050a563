// Putting a name on a command line so that it stays exactly one argument.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ravlo::dos {

// The name as it goes on a command line: in double quotes when it holds a blank, a tab, '<',
// '>' or '|'; unchanged otherwise; nullopt when no quoting makes it safe (a double quote or a
// control character).
std::optional<std::string> command_word(std::string_view name);

// Whether `text` holds at `at` one of U+0080 to U+009F in UTF-8: the C1 control characters,
// which terminals may take as the start of an escape sequence.
bool is_utf8_c1_control(std::string_view text, std::size_t at);

// True when the game would read the word as something other than a name: a switch
// ("-warp"), or a file of further arguments ("@list.txt").
bool reads_as_a_switch(std::string_view word);

// True when a bare file name put on a command line as it is would not name that file of the
// current directory: the interpreter reads "c:evil.wad" as a path on drive C:, and the game
// reads a name that reads_as_a_switch as one. Such a name goes on the line with its directory
// in front, which the interpreter maps back to exactly that file.
bool needs_its_directory(std::string_view bare_name);

}  // namespace ravlo::dos
