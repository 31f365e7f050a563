// Finds out whether a terminal keeps a direct colour that it does not advertise (xterm and
// tmux draw one but say they have 8 or 256 colours), by asking it after the first frame.
// The questions end with a request for the primary device attributes, which every
// terminal of this kind answers, and answers last: a terminal that answers nothing else
// is known not to keep one, and a terminal that answers nothing at all is never waited for.
// Pure: the caller sends the questions and hands over the replies.
#pragma once

#include <string>

#include "platform/terminal/input_decoder.h"

namespace ravlo::terminal {

class DirectColourProbe {
 public:
  enum class Outcome { kWaiting, kDirect, kNotDirect };

  // The first question: which terminal this is (secondary device attributes). Only a
  // terminal that answers it is asked about a setting, which a console without the
  // control strings of a VT220 would show as text.
  static std::string first_question();
  // The second: a direct colour set, the terminal asked to report the colour it keeps
  // (DECRQSS for SGR) and everything as it was before (DECSC, DECRC: the cursor, colours
  // and attributes).
  static std::string setting_question();

  // Takes a reply; where another question is to be sent, it is put in `ask`.
  Outcome take(const InputDecoder::Reply& reply, std::string& ask);
  Outcome outcome() const { return outcome_; }

  // Whether a setting report shows the colour the second question set.
  static bool keeps_the_colour(const std::string& report);

 private:
  enum class Round { kIdentity, kSetting };
  Round round_ = Round::kIdentity;
  bool identified_ = false;
  int identity_ = -1;
  bool kept_ = false;
  Outcome outcome_ = Outcome::kWaiting;
};

}  // namespace ravlo::terminal
