#include "platform/terminal/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace ravlo::terminal {
namespace {

// A character set's name as the C library compares them: letters and digits alone, in
// lower case ("UTF-8", "utf8" and "Utf8" are one).
bool names_utf8(std::string_view codeset) {
  std::string_view wanted = "utf8";
  for (const char c : codeset) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (!((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))) continue;
    if (wanted.empty() || wanted.front() != lower) return false;
    wanted.remove_prefix(1);
  }
  return wanted.empty();
}

// Sets the character types from the user's locale, once, unless the program has set a
// locale of its own already.
void load_user_locale() {
  static const bool loaded = [] {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current == nullptr || std::strcmp(current, "C") == 0) std::setlocale(LC_CTYPE, "");
    return true;
  }();
  (void)loaded;
}

}  // namespace

bool locale_takes_utf8() {
  // The variables in the order the C library reads them for character types.
  std::string_view name;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name.empty() || name == "C" || name == "POSIX") return false;
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    if (names_utf8(codeset)) return true;
  }
  load_user_locale();
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

int glyph_columns(char32_t glyph) {
  load_user_locale();
  return wcwidth(static_cast<wchar_t>(glyph));
}

}  // namespace ravlo::terminal
