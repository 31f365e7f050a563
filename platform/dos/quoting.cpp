#include "platform/dos/quoting.h"

namespace ravlo::dos {

std::optional<std::string> command_word(std::string_view name) {
  bool needs_quotes = false;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // A tab is a separator that quotes can hold; every other control character could end or
    // garble the line, and a double quote would end the quoting itself.
    if (c == '"' || byte == 0x7F || (byte < 0x20 && c != '\t')) return std::nullopt;
    if (c == ' ' || c == '\t' || c == '<' || c == '>' || c == '|') needs_quotes = true;
  }
  if (!needs_quotes) return std::string(name);
  return "\"" + std::string(name) + "\"";
}

}  // namespace ravlo::dos
