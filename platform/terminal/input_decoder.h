// Turns the bytes a terminal sends into keyboard and mouse events. Pure: no I/O and no
// clock, so every byte sequence can be tested and fuzzed on its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/input.h"

namespace ravlo::terminal {

class InputDecoder {
 public:
  // What the decoder holds that further bytes may still complete.
  enum class Pending : std::uint8_t {
    kNone,
    kEscape,    // a lone Escape: the Escape key unless a key follows at once (Alt+key)
    kSequence,  // part of a control sequence or of a UTF-8 character
    kReply,     // part of a terminal's reply, or an Escape that may begin an awaited one:
                // its rest may take as long as a slow link takes
    kPaste,     // inside a bracketed paste: it ends with its closing bracket, or at a pause
                // no terminal's paste has
  };

  // Decodes the bytes; a sequence may be split anywhere between calls.
  void feed(std::string_view bytes);
  // Time passed before the bytes that follow: the caller waited for them. A reply held when
  // they come is cut off if they cannot continue it, and they are then read as input: they
  // were typed meanwhile, or they start something else.
  void pause();
  // No further byte came in time: a held Escape is the Escape key, an unfinished sequence
  // is dropped, a reply cut off gives back as input what came after a pause, and a paste
  // ends with what it holds.
  void flush();
  // Forgets whatever is held, without producing anything (the terminal was lent out).
  void reset();
  // An answer to a question the program asked the terminal may be on its way: a lone Escape
  // may then be its first byte, and waits for the rest as long as a reply's rest.
  void expect_replies(bool expecting) { expecting_ = expecting; }
  bool expecting_replies() const { return expecting_; }

  Pending pending() const;
  bool has_event() const { return !events_.empty(); }
  std::optional<screen::InputEvent> next();
  const screen::InputEvent* peek() const { return events_.empty() ? nullptr : &events_.front(); }

  // A terminal's answer to a question the program asked it: never input, at any time.
  struct Reply {
    enum class Kind : std::uint8_t {
      kPrimaryAttributes,    // ESC [ ? ... c
      kSecondaryAttributes,  // ESC [ > ... c
      kSetting,              // a DECRQSS report, ESC P 1 $ r ... ST (0 $ r: refused)
    };
    Kind kind = Kind::kPrimaryAttributes;
    bool known = true;       // a setting the terminal knows; false for "0 $ r"
    std::string parameters;  // as sent: "84;0;0", or the setting ("0;38:2::1:2:3m")
  };
  std::optional<Reply> next_reply();

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,        // after ESC
    kEscapeEscape,  // after ESC ESC: Alt plus a special key, or Escape twice
    kCsi,           // after ESC [
    kSs3,           // after ESC O
    kUtf8,          // inside a multi-byte character
    kX10Mouse,      // the three raw bytes of a legacy mouse report
    kSkipOne,       // the last byte of a Linux-console function key (ESC [ [ x)
    kPaste,         // between ESC [ 200 ~ and ESC [ 201 ~: text, not keys
    kReplyStart,    // after ESC P: a setting report, if "1$r" or "0$r" follows
    kReplyBody,     // inside a setting report, up to its string terminator
    kReplyEscape,   // an ESC inside a setting report
  };

  void feed_byte(unsigned char byte);
  void ground(unsigned char byte, bool alt);
  void after_escape(unsigned char byte);
  void after_escape_escape(unsigned char byte);
  void csi(unsigned char byte);
  void finish_csi(unsigned char final_byte);
  void ss3(unsigned char byte);
  void finish_ss3(unsigned char final_byte);
  void start_utf8(int continuation_bytes, char32_t lead_bits, char32_t smallest, bool alt);
  void utf8(unsigned char byte);
  void x10_mouse(unsigned char byte);
  void paste(unsigned char byte);
  void mouse(int code, int x, int y, bool release, bool alt);
  void key(screen::Key key, int modifiers, bool alt);
  void start_sequence(State state, bool alt);
  void emit(const screen::InputEvent& event) { events_.push_back(event); }
  // The branch for terminals' replies: ESC P is held until it is known to start one.
  void reply_start(unsigned char byte);
  void reply_body(unsigned char byte);
  void reply_escape(unsigned char byte);
  // Takes a whole reply that ends the paste so far out of it; true when there was one.
  bool take_reply_from_paste();
  void end_paste();
  void give_up_reply_start();
  // A reply in a control sequence's form (ESC [ ? ... c, ESC [ > ... c).
  bool in_reply_sequence() const;
  void reply_sequence(unsigned char byte);
  void finish_reply_sequence();
  // The reply held was cut off by `byte`: nothing of it is input, but what came after a
  // pause is read again as input, and so are the last `own` bytes (this one, or ESC and
  // this one) where they start something new.
  void cut_reply(unsigned char byte, std::size_t own);
  bool holds_sequence() const;

  State state_ = State::kGround;
  bool sequence_alt_ = false;  // the sequence came after an extra ESC
  std::string sequence_;       // parameter and intermediate bytes of the sequence
  bool sequence_too_long_ = false;
  bool sequence_intermediate_ = false;  // an intermediate byte came: no parameter may follow
  bool reply_form_ = false;             // ESC [ ? or ESC [ >: a reply, no key
  // The bytes of the sequence being read that came after a pause since its ESC: what a
  // cut-off reply gives back.
  std::string later_;
  bool later_overflow_ = false;
  unsigned burst_ = 0;           // counts the pauses
  unsigned sequence_burst_ = 0;  // the count when the sequence's ESC came
  bool expecting_ = false;
  char32_t code_point_ = 0;
  int continuation_left_ = 0;
  char32_t smallest_code_point_ = 0;
  bool utf8_alt_ = false;
  unsigned char x10_bytes_[3] = {};
  int x10_count_ = 0;
  std::string paste_;  // the paste so far
  std::deque<screen::InputEvent> events_;
  std::string reply_;  // what is held of a reply
  bool reply_too_long_ = false;
  bool reply_final_ = false;  // a setting report's final byte came: its terminator is next
  std::deque<Reply> replies_;
};

// Marks the second press of the same button on the same cell within a short time as a
// double click.
class DoubleClickDetector {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{400};

  void observe(screen::InputEvent& event, Clock::time_point now);

 private:
  bool armed_ = false;
  int button_ = 0;
  int x_ = 0;
  int y_ = 0;
  Clock::time_point pressed_at_{};
};

}  // namespace ravlo::terminal
