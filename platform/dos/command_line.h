// Reading a command line the way the built-in interpreter does. Not part of the layer's
// interface; exposed for the layer's own tests and fuzzing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlo::dos::detail {

struct Token {
  enum class Kind { kWord, kOutput, kAppend, kInput, kPipe };
  Kind kind = Kind::kWord;
  std::string text;  // the word without its quotes; empty for the operators
  bool operator==(const Token&) const = default;
};

// Words split at blanks and tabs, a double-quoted stretch kept in its word without the quotes;
// outside quotes, '>', '>>', '<' and '|' are operators of their own, even without blanks
// around them. "" is an empty word.
std::vector<Token> tokenize(std::string_view command);

struct Redirection {
  std::optional<std::string> output;  // DOS path
  bool append = false;
  std::optional<std::string> input;  // DOS path
};

struct ParsedCommand {
  std::vector<std::string> words;
  Redirection redirection;
  std::string error;  // set when the line cannot be run as written
};

// The line's words and redirections, as the built-in interpreter runs it.
ParsedCommand parse(std::string_view command);

}  // namespace ravlo::dos::detail
