#include "platform/dos/quoting.h"

#include <cctype>

namespace ravlo::dos {

bool is_utf8_c1_control(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

std::optional<std::string> command_word(std::string_view name) {
  bool needs_quotes = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    // A tab is a separator that quotes can hold; every other control character could end or
    // garble the line, and a double quote would end the quoting itself.
    if (c == '"' || byte == 0x7F || (byte < 0x20 && c != '\t') || is_utf8_c1_control(name, i))
      return std::nullopt;
    if (c == ' ' || c == '\t' || c == '<' || c == '>' || c == '|') needs_quotes = true;
  }
  if (!needs_quotes) return std::string(name);
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  quoted += name;
  quoted += '"';
  return quoted;
}

bool reads_as_a_switch(std::string_view word) {
  return word.starts_with('-') || word.starts_with('@');
}

bool needs_its_directory(std::string_view bare_name) {
  const bool drive_shaped = bare_name.size() >= 2 &&
                            std::isalpha(static_cast<unsigned char>(bare_name[0])) &&
                            bare_name[1] == ':';
  return drive_shaped || reads_as_a_switch(bare_name);
}

}  // namespace ravlo::dos
