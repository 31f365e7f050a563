// Whether the terminal takes UTF-8, from the locale's name where it says so, and the width of
// glyphs, which the screen's own glyphs never need to ask.
#include "platform/terminal/locale.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cwchar>
#include <optional>
#include <string>

#include "platform/screen/cells.h"

namespace {

using ravlo::terminal::locale_takes_utf8;

class Environment {
 public:
  Environment() {
    for (int i = 0; i < 3; ++i) {
      if (const char* value = getenv(kNames[i])) saved_[i] = value;
      unsetenv(kNames[i]);
    }
  }
  ~Environment() {
    for (int i = 0; i < 3; ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};

 private:
  std::optional<std::string> saved_[3];
};

TEST(Locale, TheNameThatCountsSaysWhetherTheTerminalTakesUtf8) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},           // no locale: the C locale
      {nullptr, nullptr, "C.UTF-8", true},          //
      {nullptr, nullptr, "de_DE.utf8@euro", true},  // the modifier is not the character set
      {nullptr, nullptr, "en_GB.Utf8", true},       // spelt any way the C library takes it
      {nullptr, nullptr, "C", false},               //
      {nullptr, nullptr, "POSIX", false},           //
      {"C", nullptr, "C.UTF-8", false},             // LC_ALL comes first
      {"", "C.UTF-8", "C", true},                   // an empty variable counts for nothing
      {nullptr, "POSIX", "en_US.UTF-8", false},     // LC_CTYPE before LANG
      {nullptr, nullptr, "xx_XX.UTF-8", true},      // named so, though not installed here
      {nullptr, nullptr, "xx_XX.UTF-16", false},    // not UTF-8, and no such locale to load
  };
  for (const Case& c : cases) {
    const Environment clean;
    if (c.lc_all) setenv("LC_ALL", c.lc_all, 1);
    if (c.lc_ctype) setenv("LC_CTYPE", c.lc_ctype, 1);
    if (c.lang) setenv("LANG", c.lang, 1);
    EXPECT_EQ(locale_takes_utf8(), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// The screen's own glyphs are drawn without asking the locale their width: each must be one
// column wide in a UTF-8 locale.
TEST(Locale, EveryGlyphOfTheCodePageIsOneColumnWide) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = ravlo::screen::cp437_to_unicode(static_cast<std::uint8_t>(code));
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "code " << code;
    EXPECT_EQ(ravlo::terminal::glyph_columns(glyph), 1) << "code " << code;
  }
  EXPECT_EQ(ravlo::terminal::glyph_columns(U'\u4E2D'), 2);  // a wide glyph is asked for
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
