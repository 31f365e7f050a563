/*
 * Turns a command line into words and operators in one left-to-right scan, which parse then sorts
 * into arguments and redirections. split_command uses the same scan with the operators switched
 * off, so quotes and blanks mean the same in both.
 */
#include "platform/dos/command_line.h"

#include "platform/dos/interpreter.h"

namespace ravlo::dos {

namespace {

std::vector<detail::Token> read_tokens(std::string_view command, bool with_operators) {
  using Kind = detail::Token::Kind;
  std::vector<detail::Token> tokens;
  std::string word;
  bool in_word = false;  // true once a character or a quote belongs to the current word
  bool quoted = false;
  auto end_word = [&] {
    // A moved-from string has no certain contents, so the clear below is needed before the next
    // word.
    if (in_word) tokens.push_back({Kind::kWord, std::move(word)});
    word.clear();
    in_word = false;
  };
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '"') {
      quoted = !quoted;
      // Makes "" a word of its own although it adds no character.
      in_word = true;
    } else if (quoted) {
      word += c;
    } else if (c == ' ' || c == '\t') {
      end_word();
    } else if (with_operators && (c == '>' || c == '<' || c == '|')) {
      end_word();
      Kind kind = c == '<' ? Kind::kInput : c == '|' ? Kind::kPipe : Kind::kOutput;
      // Takes two characters at a time, so ">>>" reads as ">>" and ">", which parse refuses.
      if (c == '>' && i + 1 < command.size() && command[i + 1] == '>') {
        kind = Kind::kAppend;
        ++i;
      }
      tokens.push_back({kind, {}});
    } else {
      word += c;
      in_word = true;
    }
  }
  // Ends the last word, also when its quote was never closed.
  end_word();
  return tokens;
}

}  // namespace

namespace detail {

std::vector<Token> tokenize(std::string_view command) { return read_tokens(command, true); }

// Stops at the first error with the words read so far still in place, so callers must look at
// `error` first.
ParsedCommand parse(std::string_view command) {
  ParsedCommand parsed;
  const std::vector<Token> tokens = detail::tokenize(command);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::Kind::kWord) {
      parsed.words.push_back(token.text);
      continue;
    }
    if (token.kind == Token::Kind::kPipe) {
      parsed.error =
          "Pipes are not supported by the built-in interpreter; set COMSPEC to an interpreter "
          "that has them";
      return parsed;
    }
    if (i + 1 >= tokens.size() || tokens[i + 1].kind != Token::Kind::kWord) {
      parsed.error = "Syntax error";
      return parsed;
    }
    // Steps past the target so that it does not become an argument. A later redirection replaces
    // an earlier one: "> A > B" leaves only B.
    const std::string& target = tokens[++i].text;
    if (token.kind == Token::Kind::kInput) {
      parsed.redirection.input = target;
    } else {
      parsed.redirection.output = target;
      parsed.redirection.append = token.kind == Token::Kind::kAppend;
    }
  }
  return parsed;
}

}  // namespace detail

std::vector<std::string> split_command(std::string_view command) {
  std::vector<std::string> words;
  for (detail::Token& token : read_tokens(command, false)) words.push_back(std::move(token.text));
  return words;
}

}  // namespace ravlo::dos
