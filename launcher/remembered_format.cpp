/*
 * Writes the choices as lines made of a word, one blank and the rest, and reads such text back.
 * Values are escaped on the way out, so a newline inside one cannot split its line. The reader
 * takes the text line by line, wants the header before any other content, and stops at the first
 * line it cannot accept, with the reason in `problem`. Writer and reader share the header and the
 * escape form, so a change to one needs the matching change in the other.
 */
#include "launcher/remembered_format.h"

#include <charconv>
#include <cstdio>

#include "launcher/invocation.h"

namespace ravlo::program {
namespace {

constexpr std::string_view kHeader = "ravlo-remembered 1";

// A value stays on its line: control characters and "%" are written as "%XX".
std::string escaped(std::string_view text) {
  // A newline becomes "%0A" and "%" becomes "%25"; blanks and bytes from 0x80 up pass unchanged.
  std::string out;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast, compare below
    // 0x20 and be escaped by mistake.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    // Both digits must lie inside the text: in "a%4" the sign is at 1, and 1 + 2 equals the size
    // 3, so it is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    // The end is checked too, because from_chars stops quietly at the first character that is no
    // digit: "%4G" yields 4 but ends one short.
    if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

// The first word of `line` and the rest after one blank.
std::pair<std::string_view, std::string_view> split_word(std::string_view line) {
  // Only the first blank splits, so "name my set" gives "name" and "my set", and later blanks stay
  // in the rest.
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

}  // namespace

std::string remembered_text(const Remembered& remembered, std::string_view game_directory,
                            std::string_view name) {
  std::string text = "# Ravlo's choices for one game directory, saved by 'ravlo --remember" +
                     (name == kDefaultMemoryName ? std::string() : "=" + std::string(name)) +
                     "' when the game was run.\n"
                     "# Each 'control' line is: form, control, what is kept, its value.\n";
  text += std::string(kHeader) + "\n";
  text += "directory " + escaped(game_directory) + "\n";
  text += "name " + escaped(name) + "\n";
  // An empty game gets no line, since the reader accepts only the two game names and would refuse
  // the whole file.
  if (!remembered.game.empty()) text += "game " + escaped(remembered.game) + "\n";
  for (const RememberedControl& kept : remembered.controls) {
    // Only the value is escaped. The three words before it must hold no blank or newline, while
    // the value, coming last, may hold blanks.
    text += "control " + kept.form + " " + kept.control + " " + kept.kind + " " +
            escaped(kept.value) + "\n";
  }
  for (const std::string& wad : remembered.wads) text += "wad " + escaped(wad) + "\n";
  return text;
}

std::optional<Remembered> parse_remembered(std::string_view text, std::string_view game_directory,
                                           std::string_view name, std::string& problem) {
  Remembered remembered;
  bool header = false;
  bool directory = false;
  bool named = false;
  int line_number = 0;
  // Captures by reference, so the message carries the number of the line being read at the time of
  // the call.
  const auto malformed = [&](std::string_view what) {
    problem = "line " + std::to_string(line_number) + " " + std::string(what);
    return std::nullopt;
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      ++line_number;
      return malformed("is cut off");  // every line Ravlo writes ends with a newline
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    if (!header) {
      if (line != kHeader) {
        problem = "is not a file of Ravlo's remembered choices";
        return std::nullopt;
      }
      header = true;
      continue;
    }
    const auto [word, rest] = split_word(line);
    const std::optional<std::string> value = unescaped(rest);
    if (!value) return malformed("holds a broken %-escape");
    if (word == "directory") {
      if (*value != game_directory) {
        problem = "belongs to the game directory " + *value + ", not this one";
        return std::nullopt;
      }
      directory = true;
    } else if (word == "name") {
      if (*value != name) {
        problem = "holds the choices named '" + *value + "', not these";
        return std::nullopt;
      }
      named = true;
    } else if (word == "game") {
      if (*value != "DOOM" && *value != "DOOM II") return malformed("names no game Ravlo knows");
      // A repeated game line replaces the earlier one, whereas control and wad lines add up in
      // file order.
      remembered.game = *value;
    } else if (word == "control") {
      const auto [form, after_form] = split_word(rest);
      const auto [control, after_control] = split_word(after_form);
      const auto [kind, kept] = split_word(after_control);
      // Decoded from the raw text, not from `value`: decoding twice would turn a kept "%2541",
      // which means "%41", into "A".
      const std::optional<std::string> kept_value = unescaped(kept);
      if (form.empty() || control.empty() || kind.empty() || !kept_value) {
        return malformed("is not 'control FORM CONTROL WHAT VALUE'");
      }
      remembered.controls.push_back(
          {std::string(form), std::string(control), std::string(kind), *kept_value});
    } else if (word == "wad") {
      if (value->empty() || value == kEmptyWadSlot) return malformed("names no WAD");
      remembered.wads.push_back(*value);
    } else {
      return malformed("is not understood");
    }
  }
  // Text holding nothing but blank lines and "#" lines ends here too.
  if (!header) {
    problem = "is empty";
    return std::nullopt;
  }
  if (!directory || !named) {
    problem = "does not say for which directory and name it is";
    return std::nullopt;
  }
  return remembered;
}

}  // namespace ravlo::program
