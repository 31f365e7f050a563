// What the user's locale says of characters: whether the terminal takes UTF-8, and how many
// columns a glyph takes. Loading a locale costs more than the rest of start-up's set-up of
// the terminal, so it is loaded only where the answer needs it.
#pragma once

namespace ravlo::terminal {

// Whether the locale's character set is UTF-8. A locale name that says its character set
// ("C.UTF-8", "de_DE.utf8@euro") or is the C locale ("C", "POSIX", none) is taken at its
// word; any other is loaded and asked.
bool locale_takes_utf8();

// The terminal columns `glyph` takes, as wcwidth gives them in the user's locale (-1 for one
// it cannot show). The locale is loaded the first time, unless the program has set one.
int glyph_columns(char32_t glyph);

}  // namespace ravlo::terminal
