#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <vector>

namespace ravlo::terminal {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

namespace {

constexpr unsigned char kEsc = 0x1B;
// Longer sequences than this are nothing a keyboard or mouse sends; they are skipped.
constexpr std::size_t kMaxSequence = 32;
constexpr std::size_t kMaxDigits = 5;
// Bracketed paste: the terminal sends a paste between these two sequences.
constexpr int kPasteStart = 200;
constexpr std::string_view kPasteEnd = "\x1b[201~";
// What a paste keeps: far more than any drop of files needs (every slot's path at its
// longest, quoted). Beyond it, only its last bytes are looked at, for its closing bracket
// and a terminal's reply among them; the rest is dropped.
constexpr std::size_t kMaxPaste = std::size_t{1} << 20;
constexpr std::size_t kPasteTail = 300;
// The bytes of a sequence that came after a pause, kept for giving back: more than any
// reply holds.
constexpr std::size_t kMaxRaw = 300;

// Numeric parameters of a control sequence ("1;5" -> {1, 5}; an empty one is 0). Fails on
// anything else: sub-parameters, intermediates, absurd numbers.
bool parse_parameters(std::string_view text, std::vector<int>& out) {
  out.clear();
  if (text.empty()) return true;
  int value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits > kMaxDigits) return false;
      value = value * 10 + (c - '0');
    } else if (c == ';') {
      out.push_back(value);
      value = 0;
      digits = 0;
    } else {
      return false;
    }
  }
  out.push_back(value);
  return true;
}

// The modifier parameter of a key sequence is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};
Modifiers decode_modifiers(int parameter) {
  if (parameter < 2) return {};
  const int bits = parameter - 1;
  return {(bits & (2 | 8)) != 0, (bits & 4) != 0, (bits & 1) != 0};
}

// rxvt sends Shift with an arrow as the arrow's letter in lower case ("ESC [ d" is
// Shift+Left), and Shift with a tilde key with "$" in place of "~".
constexpr int kShiftModifiers = 2;
bool is_rxvt_shifted_arrow(unsigned char final_byte) {
  return final_byte >= 'a' && final_byte <= 'd';
}

std::optional<Key> letter_key(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'C':
      return Key::kRight;
    case 'D':
      return Key::kLeft;
    case 'H':
      return Key::kHome;
    case 'F':
      return Key::kEnd;
    default:
      return std::nullopt;
  }
}

std::optional<Key> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key::kHome;
    case 4:
    case 8:
      return Key::kEnd;
    case 2:
      return Key::kInsert;
    case 3:
      return Key::kDelete;
    case 5:
      return Key::kPageUp;
    case 6:
      return Key::kPageDown;
    default:
      return std::nullopt;
  }
}

bool is_private_marker(char c) { return c == '<' || c == '=' || c == '>' || c == '?'; }

}  // namespace

void InputDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed_byte(static_cast<unsigned char>(c));
}

void InputDecoder::pause() { ++burst_; }

bool InputDecoder::holds_sequence() const {
  switch (state_) {
    case State::kEscape:
    case State::kEscapeEscape:
    case State::kCsi:
    case State::kSs3:
    case State::kReplyStart:
    case State::kReplyBody:
    case State::kReplyEscape:
      return true;
    default:
      return false;
  }
}

void InputDecoder::feed_byte(unsigned char byte) {
  if (burst_ != sequence_burst_ && holds_sequence()) {
    if (later_.size() < kMaxRaw) {
      later_ += static_cast<char>(byte);
    } else {
      later_overflow_ = true;
    }
  }
  switch (state_) {
    case State::kGround:
      ground(byte, false);
      return;
    case State::kEscape:
      after_escape(byte);
      return;
    case State::kEscapeEscape:
      after_escape_escape(byte);
      return;
    case State::kCsi:
      csi(byte);
      return;
    case State::kSs3:
      ss3(byte);
      return;
    case State::kUtf8:
      utf8(byte);
      return;
    case State::kX10Mouse:
      x10_mouse(byte);
      return;
    case State::kSkipOne:
      state_ = State::kGround;
      return;
    case State::kPaste:
      paste(byte);
      return;
    case State::kReplyStart:
      reply_start(byte);
      return;
    case State::kReplyBody:
      reply_body(byte);
      return;
    case State::kReplyEscape:
      reply_escape(byte);
      return;
  }
}

void InputDecoder::ground(unsigned char byte, bool alt) {
  InputEvent event;
  if (byte == kEsc) {
    state_ = State::kEscape;
    sequence_burst_ = burst_;
    later_.clear();
    later_overflow_ = false;
    return;
  }
  if (byte >= 0x80) {
    // The lead byte fixes the length and the smallest code point that length may carry,
    // so that over-long forms are refused.
    if (byte >= 0xC2 && byte <= 0xDF) {
      start_utf8(1, byte & 0x1F, 0x80, alt);
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      start_utf8(2, byte & 0x0F, 0x800, alt);
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      start_utf8(3, byte & 0x07, 0x10000, alt);
    }
    return;  // anything else is no lead byte
  }
  if (byte == '\r' || byte == '\n') {
    event = InputEvent::key_press(Key::kEnter);
  } else if (byte == '\t') {
    event = InputEvent::key_press(Key::kTab);
  } else if (byte == 0x7F || byte == 0x08) {
    event = InputEvent::key_press(Key::kBackspace);
  } else if (byte < 0x20) {
    // Ctrl+A..Ctrl+Z are 1..26; 0 and 28..31 are Ctrl with Space, \ ] ^ _.
    event = InputEvent::character(byte == 0 ? U' ' : byte <= 26 ? U'a' + byte - 1 : 0x40U + byte);
    event.ctrl = true;
  } else {
    event = InputEvent::character(byte);
  }
  event.alt = alt;
  emit(event);
}

void InputDecoder::after_escape(unsigned char byte) {
  if (byte == 'P') {  // perhaps a terminal's reply; else Alt+P, once that is clear
    state_ = State::kReplyStart;
    reply_.clear();
    return;
  }
  if (byte == '[') {
    start_sequence(State::kCsi, false);
  } else if (byte == 'O') {
    start_sequence(State::kSs3, false);
  } else if (byte == kEsc) {
    state_ = State::kEscapeEscape;
  } else {
    state_ = State::kGround;
    ground(byte, true);
  }
}

void InputDecoder::after_escape_escape(unsigned char byte) {
  if (byte == '[') {
    start_sequence(State::kCsi, true);
  } else if (byte == 'O') {
    start_sequence(State::kSs3, true);
  } else {
    // Escape pressed, then Escape plus whatever follows.
    emit(InputEvent::key_press(Key::kEscape));
    state_ = State::kEscape;
    after_escape(byte);
  }
}

void InputDecoder::start_sequence(State state, bool alt) {
  state_ = state;
  sequence_alt_ = alt;
  sequence_.clear();
  sequence_too_long_ = false;
  sequence_intermediate_ = false;
  reply_form_ = false;
}

void InputDecoder::csi(unsigned char byte) {
  if (reply_form_) {
    reply_sequence(byte);
    return;
  }
  // rxvt ends a shifted tilde key with "$" after its number ("ESC [ 7 $").
  const bool rxvt_shifted = byte == '$' && !sequence_.empty() &&
                            sequence_.find_first_not_of("0123456789") == std::string::npos;
  if ((byte >= 0x40 && byte <= 0x7E) || rxvt_shifted) {
    finish_csi(byte);
  } else if (byte >= 0x20 && byte <= 0x3F) {
    // ESC [ ? and ESC [ > begin no key: a terminal's reply.
    if (sequence_.empty() && (byte == '?' || byte == '>')) reply_form_ = true;
    if (sequence_.size() < kMaxSequence) {
      sequence_ += static_cast<char>(byte);
    } else {
      sequence_too_long_ = true;
    }
  } else {
    // Not part of any sequence: the sequence was cut off. The byte is input of its own.
    state_ = State::kGround;
    ground(byte, false);
  }
}

void InputDecoder::finish_csi(unsigned char final_byte) {
  state_ = State::kGround;
  if (sequence_too_long_) return;
  if (sequence_.empty() && final_byte == 'M') {
    x10_count_ = 0;
    state_ = State::kX10Mouse;
    return;
  }
  if (sequence_.empty() && final_byte == '[') {
    state_ = State::kSkipOne;
    return;
  }
  std::string_view body = sequence_;
  char marker = 0;
  if (!body.empty() && is_private_marker(body.front())) {
    marker = body.front();
    body.remove_prefix(1);
  }
  std::vector<int> parameters;
  if (!parse_parameters(body, parameters)) return;

  if (marker == '<') {
    if ((final_byte == 'M' || final_byte == 'm') && parameters.size() == 3) {
      mouse(parameters[0], parameters[1] - 1, parameters[2] - 1, final_byte == 'm', sequence_alt_);
    }
    return;
  }
  if (marker != 0) return;
  const int modifiers = parameters.size() >= 2 ? parameters[1] : 1;
  if (final_byte == '~' && parameters.size() == 1 && parameters[0] == kPasteStart) {
    state_ = State::kPaste;
    paste_.clear();
    return;
  }
  if (final_byte == '~' || final_byte == '$') {
    if (parameters.empty()) return;
    const int with = final_byte == '$' ? kShiftModifiers : modifiers;
    if (auto k = tilde_key(parameters[0])) key(*k, with, sequence_alt_);
  } else if (is_rxvt_shifted_arrow(final_byte) && parameters.empty()) {
    key(*letter_key(static_cast<unsigned char>(final_byte - 'a' + 'A')), kShiftModifiers,
        sequence_alt_);
  } else if (final_byte == 'Z') {
    key(Key::kBackTab, modifiers, sequence_alt_);
  } else if (auto k = letter_key(final_byte)) {
    // "ESC [ A" and "ESC [ 1 ; 5 A"; a first parameter other than 1 is no key.
    if (!parameters.empty() && parameters[0] > 1) return;
    key(*k, modifiers, sequence_alt_);
  }
}

void InputDecoder::ss3(unsigned char byte) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    if (sequence_.size() < kMaxSequence) {
      sequence_ += static_cast<char>(byte);
    } else {
      sequence_too_long_ = true;
    }
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish_ss3(byte);
  } else {
    state_ = State::kGround;
    ground(byte, false);
  }
}

void InputDecoder::finish_ss3(unsigned char final_byte) {
  state_ = State::kGround;
  if (sequence_too_long_) return;
  // Some terminals put a modifier before the letter: ESC O 5 A.
  std::vector<int> parameters;
  if (!parse_parameters(sequence_, parameters)) return;
  const int modifiers = parameters.empty() ? 1 : parameters.back();
  if (final_byte == 'M') {
    key(Key::kEnter, modifiers, sequence_alt_);  // the keypad's Enter
  } else if (auto k = letter_key(final_byte)) {
    key(*k, modifiers, sequence_alt_);
  }
}

void InputDecoder::start_utf8(int continuation_bytes, char32_t lead_bits, char32_t smallest,
                              bool alt) {
  continuation_left_ = continuation_bytes;
  code_point_ = lead_bits;
  smallest_code_point_ = smallest;
  utf8_alt_ = alt;
  state_ = State::kUtf8;
}

void InputDecoder::utf8(unsigned char byte) {
  if ((byte & 0xC0) != 0x80) {
    // The character was cut off: drop it and read the byte afresh.
    state_ = State::kGround;
    feed_byte(byte);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--continuation_left_ > 0) return;
  state_ = State::kGround;
  const char32_t c = code_point_;
  const bool valid = c >= smallest_code_point_ && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  const bool control = c >= 0x80 && c <= 0x9F;
  if (valid && !control) emit(InputEvent::character(c, utf8_alt_));
}

void InputDecoder::x10_mouse(unsigned char byte) {
  x10_bytes_[x10_count_++] = byte;
  if (x10_count_ < 3) return;
  state_ = State::kGround;
  const int code = x10_bytes_[0] - 32;
  if (code < 0) return;
  // This encoding has no release per button: button bits 3 mean "released".
  const bool release = (code & 3) == 3 && (code & (32 | 64)) == 0;
  mouse(release ? code & ~3 : code, x10_bytes_[1] - 33, x10_bytes_[2] - 33, release, sequence_alt_);
}

void InputDecoder::paste(unsigned char byte) {
  paste_ += static_cast<char>(byte);
  if ((byte == 'c' || byte == '\\') && take_reply_from_paste()) return;
  if (paste_.ends_with(kPasteEnd)) {
    paste_.resize(paste_.size() - kPasteEnd.size());
    end_paste();
    return;
  }
  // Past what is kept, the oldest of the tail goes, a stretch at a time.
  if (paste_.size() >= kMaxPaste + 2 * kPasteTail) paste_.erase(kMaxPaste, kPasteTail);
}

void InputDecoder::end_paste() {
  if (paste_.size() > kMaxPaste) paste_.resize(kMaxPaste);
  emit(InputEvent::paste(std::move(paste_)));
  paste_.clear();
  state_ = State::kGround;
}

void InputDecoder::mouse(int code, int x, int y, bool release, bool alt) {
  if (x < 0 || y < 0 || code < 0 || (code & 128) != 0) return;  // buttons 8 and up: unused
  const int low = code & 3;
  const bool motion = (code & 32) != 0;
  const bool wheel = (code & 64) != 0;
  InputEvent event;
  if (wheel) {
    if (release || motion || low > 1) return;  // no horizontal wheel
    event = InputEvent::mouse(low == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown, x, y);
  } else if (motion) {
    event = InputEvent::mouse(MouseAction::kMove, x, y, low == 3 ? 0 : low);
  } else if (release) {
    event = InputEvent::mouse(MouseAction::kRelease, x, y, low == 3 ? 0 : low);
  } else {
    if (low == 3) return;
    event = InputEvent::mouse(MouseAction::kPress, x, y, low);
  }
  event.alt = alt || (code & 8) != 0;
  event.ctrl = (code & 16) != 0;
  event.shift = (code & 4) != 0;
  emit(event);
}

void InputDecoder::key(Key k, int modifiers, bool alt) {
  const Modifiers m = decode_modifiers(modifiers);
  InputEvent event = InputEvent::key_press(k);
  event.alt = alt || m.alt;
  event.ctrl = m.ctrl;
  event.shift = m.shift;
  emit(event);
}

// -- terminals' replies ----------------------------------------------------------------
// A reply can come at any moment, late or cut short by a slow link: it is recognised by
// its form, and whatever is not a whole reply is dropped, never read as keys. Only "ESC P"
// is also a key (Alt+Shift+P): it is given as one as soon as the next byte cannot continue
// a setting report, or when nothing follows in time.

namespace {
// A setting report's longest: far more than any SGR a terminal reports.
constexpr std::size_t kMaxReply = 256;
constexpr unsigned char kCancel = 0x18;
constexpr unsigned char kSubstitute = 0x1A;

// A whole setting report, its introducer included, as a reply.
InputDecoder::Reply setting_reply(std::string_view report) {
  InputDecoder::Reply reply;
  reply.kind = InputDecoder::Reply::Kind::kSetting;
  reply.known = report[0] == '1';
  reply.parameters = report.substr(3);
  return reply;
}

// A device attributes reply: `marker` '?' for the primary, '>' for the secondary.
InputDecoder::Reply attributes_reply_of(char marker, std::string_view parameters) {
  InputDecoder::Reply reply;
  reply.kind = marker == '?' ? InputDecoder::Reply::Kind::kPrimaryAttributes
                             : InputDecoder::Reply::Kind::kSecondaryAttributes;
  reply.parameters = parameters;
  return reply;
}
}  // namespace

void InputDecoder::reply_start(unsigned char byte) {
  static constexpr std::string_view kIntroducers[] = {"1$r", "0$r"};
  reply_ += static_cast<char>(byte);
  bool continues = false;
  for (std::string_view introducer : kIntroducers) {
    if (introducer.substr(0, reply_.size()) == reply_) continues = true;
  }
  if (!continues) {
    give_up_reply_start();
    return;
  }
  if (reply_.size() == 3) {
    state_ = State::kReplyBody;
    reply_too_long_ = false;
    reply_final_ = false;
    sequence_intermediate_ = false;
  }
}

void InputDecoder::give_up_reply_start() {
  // It was Alt+P and what followed it: read again as input.
  std::string held;
  held.swap(reply_);
  state_ = State::kGround;
  ground('P', true);
  for (char c : held) feed_byte(static_cast<unsigned char>(c));
}

// A setting report holds what the setting's control sequence holds (parameters, then
// intermediates, then one final byte: "0;38:2::1:2:3m", "2 q"), and its terminator after.
void InputDecoder::reply_body(unsigned char byte) {
  if (byte == kEsc) {
    state_ = State::kReplyEscape;
  } else if (byte == kCancel || byte == kSubstitute) {
    cut_reply(byte, 0);  // they cancel the report, and are nothing of their own
  } else if (reply_final_ || byte < 0x20 || byte > 0x7E ||
             (byte <= 0x3F && byte >= 0x30 && sequence_intermediate_)) {
    cut_reply(byte, 1);  // no report goes on so: the byte is input of its own
  } else {
    if (byte <= 0x2F) sequence_intermediate_ = true;
    if (byte >= 0x40) reply_final_ = true;
    if (reply_.size() < kMaxReply) {
      reply_ += static_cast<char>(byte);
    } else {
      reply_too_long_ = true;
    }
  }
}

void InputDecoder::reply_escape(unsigned char byte) {
  if (byte == '\\') {
    if (!reply_too_long_) replies_.push_back(setting_reply(reply_));
    reply_.clear();
    state_ = State::kGround;
    return;
  }
  // The report was cut off; the ESC starts whatever comes now.
  cut_reply(byte, 2);
}

bool InputDecoder::in_reply_sequence() const { return state_ == State::kCsi && reply_form_; }

void InputDecoder::reply_sequence(unsigned char byte) {
  if (byte >= 0x40 && byte <= 0x7E) {
    sequence_ += static_cast<char>(byte);
    finish_reply_sequence();
  } else if (byte >= 0x20 && byte <= 0x3F && !(byte >= 0x30 && sequence_intermediate_)) {
    if (byte <= 0x2F) sequence_intermediate_ = true;
    if (sequence_.size() < kMaxSequence) {
      sequence_ += static_cast<char>(byte);
    } else {
      sequence_too_long_ = true;
    }
  } else {
    // Not part of any sequence: cut off. The byte is input of its own, but a cancel.
    cut_reply(byte, byte == kCancel || byte == kSubstitute ? 0 : 1);
  }
}

void InputDecoder::finish_reply_sequence() {
  const char marker = sequence_.front();
  const std::string_view parameters = std::string_view(sequence_).substr(1, sequence_.size() - 2);
  const bool attributes = sequence_.back() == 'c' && !sequence_too_long_ &&
                          parameters.find_first_not_of("0123456789;") == std::string_view::npos;
  if (!attributes) {
    // Some other report, or none: dropped; what came after a pause was typed meanwhile.
    cut_reply(static_cast<unsigned char>(sequence_.back()), 0);
    return;
  }
  state_ = State::kGround;
  // No key ends so: the ESC before it was the Escape key, pressed as the reply came.
  if (sequence_alt_) emit(InputEvent::key_press(Key::kEscape));
  replies_.push_back(attributes_reply_of(marker, parameters));
}

void InputDecoder::cut_reply(unsigned char byte, std::size_t own) {
  // What came after a pause ends with this byte; where less than `own` did, the rest of
  // those came before it.
  std::string again = later_overflow_ ? std::string() : later_;
  if (own >= 1 && (later_overflow_ || again.empty())) again.assign(1, static_cast<char>(byte));
  if (own == 2 && again.size() < 2) again.insert(again.begin(), static_cast<char>(kEsc));
  // A cancel cancels; it is no key.
  if (!again.empty() && (again.back() == static_cast<char>(kCancel) ||
                         again.back() == static_cast<char>(kSubstitute))) {
    again.pop_back();
  }
  state_ = State::kGround;
  reply_.clear();
  sequence_.clear();
  later_.clear();
  for (char c : again) feed_byte(static_cast<unsigned char>(c));
}

bool InputDecoder::take_reply_from_paste() {
  // A terminal may answer between two reads of a long paste: the answer that ends the paste
  // so far is taken out of it. Only the last few bytes are looked at, however long it is.
  const std::string_view text = paste_;
  Reply reply;
  std::size_t start = std::string_view::npos;
  if (text.ends_with('c')) {
    const std::size_t from = text.size() > kMaxSequence + 4 ? text.size() - kMaxSequence - 4 : 0;
    const std::size_t found = text.substr(from).rfind(static_cast<char>(kEsc));
    if (found == std::string_view::npos) return false;
    const std::size_t esc = from + found;
    if (text.size() - esc < 4) return false;
    const std::string_view body = text.substr(esc + 3, text.size() - esc - 4);
    if (text[esc + 1] != '[' || (text[esc + 2] != '?' && text[esc + 2] != '>') ||
        body.find_first_not_of("0123456789;") != std::string_view::npos) {
      return false;
    }
    reply = attributes_reply_of(text[esc + 2], body);
    start = esc;
  } else if (text.ends_with("\x1b\\")) {
    const std::size_t from = text.size() > kMaxReply + 6 ? text.size() - kMaxReply - 6 : 0;
    const std::size_t found = text.substr(from, text.size() - 2 - from).rfind("\x1bP");
    if (found == std::string_view::npos) return false;
    const std::size_t introducer = from + found;
    const std::string_view report = text.substr(introducer + 2, text.size() - introducer - 4);
    if (!(report.starts_with("1$r") || report.starts_with("0$r"))) return false;
    for (char c : report) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    reply = setting_reply(report);
    start = introducer;
  } else {
    return false;
  }
  replies_.push_back(std::move(reply));
  paste_.resize(start);
  return true;
}

std::optional<InputDecoder::Reply> InputDecoder::next_reply() {
  if (replies_.empty()) return std::nullopt;
  Reply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void InputDecoder::flush() {
  switch (state_) {
    case State::kEscape:
      emit(InputEvent::key_press(Key::kEscape));
      expecting_ = false;  // nothing followed it in a reply's time: none is coming now
      break;
    case State::kEscapeEscape:
      emit(InputEvent::key_press(Key::kEscape));
      emit(InputEvent::key_press(Key::kEscape));
      expecting_ = false;
      break;
    case State::kCsi:
    case State::kSs3:
      if (in_reply_sequence()) {
        cut_reply(0, 0);  // its rest never came: what came after a pause is input
        return;
      }
      // Nothing after "ESC [" or "ESC O": that was Alt with the bracket or the letter.
      if (sequence_.empty() && !sequence_too_long_) {
        if (sequence_alt_) emit(InputEvent::key_press(Key::kEscape));
        emit(InputEvent::character(state_ == State::kCsi ? U'[' : U'O', true));
        expecting_ = false;
      }
      break;
    case State::kPaste:
      // Its closing bracket is not coming: the paste ends with what it has, but for a
      // bracket's first bytes.
      for (std::size_t length = kPasteEnd.size() - 1; length > 0; --length) {
        if (paste_.ends_with(kPasteEnd.substr(0, length))) {
          paste_.resize(paste_.size() - length);
          break;
        }
      }
      end_paste();
      return;
    case State::kReplyStart:
      give_up_reply_start();  // Alt+P, and whatever came after it
      return;
    case State::kReplyBody:
    case State::kReplyEscape:
      cut_reply(0, 0);  // a report cut off: nothing of it is input
      return;
    default:
      break;
  }
  state_ = State::kGround;
}

void InputDecoder::reset() {
  state_ = State::kGround;
  paste_.clear();
  reply_.clear();
  later_.clear();
}

InputDecoder::Pending InputDecoder::pending() const {
  switch (state_) {
    case State::kGround:
      return Pending::kNone;
    case State::kEscape:
    case State::kEscapeEscape:
      return expecting_ ? Pending::kReply : Pending::kEscape;
    case State::kCsi:
      if (in_reply_sequence() || (expecting_ && sequence_.empty())) return Pending::kReply;
      return Pending::kSequence;
    case State::kReplyStart:
      return expecting_ ? Pending::kReply : Pending::kSequence;
    case State::kReplyBody:
    case State::kReplyEscape:
      return Pending::kReply;
    case State::kPaste:
      return Pending::kPaste;
    default:
      return Pending::kSequence;
  }
}

std::optional<InputEvent> InputDecoder::next() {
  if (events_.empty()) return std::nullopt;
  InputEvent event = events_.front();
  events_.pop_front();
  return event;
}

void DoubleClickDetector::observe(InputEvent& event, Clock::time_point now) {
  if (event.type != InputEvent::Type::kMouse || event.action != MouseAction::kPress) return;
  const bool second = armed_ && event.button == button_ && event.x == x_ && event.y == y_ &&
                      now - pressed_at_ <= kInterval;
  event.double_click = second;
  // A third press starts a new pair instead of making another double click.
  armed_ = !second;
  button_ = event.button;
  x_ = event.x;
  y_ = event.y;
  pressed_at_ = now;
}

}  // namespace ravlo::terminal
