#include "platform/terminal/colour_probe.h"

#include <string_view>
#include <vector>

namespace ravlo::terminal {

namespace {

// The colour the setting question sets: one no palette holds, so that a terminal that
// maps it to the nearest of its own reports something else.
constexpr int kRed = 1;
constexpr int kGreen = 2;
constexpr int kBlue = 3;

// tmux's number in its secondary device attributes; tmux keeps every cell's direct colour
// whatever the terminal outside it does, and does not answer DECRQSS.
constexpr int kTmux = 84;

// The fields of a report's parameters, split at ';' and ':' alike; an empty field is -1.
std::vector<int> fields(std::string_view text) {
  std::vector<int> out;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 100000) value = 100000;
    } else if (c == ';' || c == ':') {
      out.push_back(value);
      value = -1;
    } else {
      break;  // the final 'm'
    }
  }
  out.push_back(value);
  return out;
}

int first_number(const std::string& parameters) {
  const std::vector<int> numbers = fields(parameters);
  return numbers.empty() ? -1 : numbers.front();
}

}  // namespace

std::string DirectColourProbe::first_question() { return "\x1b[>c\x1b[c"; }

std::string DirectColourProbe::setting_question() {
  return "\x1b"
         "7\x1b[38;2;" +
         std::to_string(kRed) + ";" + std::to_string(kGreen) + ";" + std::to_string(kBlue) +
         "m\x1bP$qm\x1b\\\x1b"
         "8\x1b[c";
}

bool DirectColourProbe::keeps_the_colour(const std::string& report) {
  // "38;2;1;2;3", "38:2:1:2:3" or "38:2::1:2:3" (with an empty or a numbered colour space).
  const std::vector<int> f = fields(report);
  const auto at = [&f](std::size_t i) { return i < f.size() ? f[i] : -2; };
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (at(i) != 38 || at(i + 1) != 2) continue;
    if (at(i + 2) == kRed && at(i + 3) == kGreen && at(i + 4) == kBlue) return true;
    if (at(i + 3) == kRed && at(i + 4) == kGreen && at(i + 5) == kBlue) return true;
  }
  return false;
}

DirectColourProbe::Outcome DirectColourProbe::take(const InputDecoder::Reply& reply,
                                                   std::string& ask) {
  using Kind = InputDecoder::Reply::Kind;
  ask.clear();
  if (outcome_ != Outcome::kWaiting) return outcome_;
  switch (reply.kind) {
    case Kind::kSecondaryAttributes:
      if (round_ == Round::kIdentity) {
        identified_ = true;
        identity_ = first_number(reply.parameters);
      }
      break;
    case Kind::kSetting:
      if (round_ == Round::kSetting && keeps_the_colour(reply.parameters)) kept_ = true;
      break;
    case Kind::kPrimaryAttributes:  // the end of a round
      if (round_ == Round::kSetting) {
        outcome_ = kept_ ? Outcome::kDirect : Outcome::kNotDirect;
      } else if (identity_ == kTmux) {
        outcome_ = Outcome::kDirect;
      } else if (identified_) {
        round_ = Round::kSetting;
        ask = setting_question();
      } else {
        outcome_ = Outcome::kNotDirect;
      }
      break;
  }
  return outcome_;
}

}  // namespace ravlo::terminal
