// Arbitrary terminal input, split into reads at arbitrary places, through the decoder.
// Beyond not crashing or hanging, it checks that the split never changes the events (reads
// that come at once; a pause between them may cut a reply off), that every event is one the
// program can take, and that the end of a wait leaves nothing held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal/input_decoder.h"

namespace {

using ravlo::screen::InputEvent;
using ravlo::screen::Key;
using ravlo::terminal::InputDecoder;

bool same(const InputEvent& a, const InputEvent& b) {
  return a.type == b.type && a.key == b.key && a.ch == b.ch && a.alt == b.alt && a.ctrl == b.ctrl &&
         a.action == b.action && a.button == b.button && a.x == b.x && a.y == b.y &&
         a.text == b.text;
}

void check_sane(const InputEvent& e) {
  if (e.type == InputEvent::Type::kMouse) {
    if (e.x < 0 || e.y < 0 || e.button < 0 || e.button > 2) std::abort();
    return;
  }
  if (e.type == InputEvent::Type::kPaste) return;  // any bytes: the forms filter a paste
  if (e.type != InputEvent::Type::kKey || e.key == Key::kNone) std::abort();
  if (e.key == Key::kChar) {
    const char32_t c = e.ch;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || control) std::abort();
  }
}

std::vector<InputEvent> drain(InputDecoder& decoder) {
  std::vector<InputEvent> events;
  while (auto e = decoder.next()) {
    check_sane(*e);
    events.push_back(*e);
  }
  return events;
}

// The terminal's replies, which are never events: alike however the input was split.
std::vector<InputDecoder::Reply> drain_replies(InputDecoder& decoder) {
  std::vector<InputDecoder::Reply> replies;
  while (auto r = decoder.next_reply()) replies.push_back(*r);
  return replies;
}

bool same_replies(const std::vector<InputDecoder::Reply>& a,
                  const std::vector<InputDecoder::Reply>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].known != b[i].known || a[i].parameters != b[i].parameters) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte seeds the read sizes; the rest is what the terminal sent.
  unsigned seed = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  InputDecoder whole;
  whole.feed(bytes);
  whole.flush();
  if (whole.pending() != InputDecoder::Pending::kNone) std::abort();
  const std::vector<InputEvent> expected = drain(whole);

  InputDecoder split;
  std::vector<InputEvent> got;
  for (std::size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = 1 + (seed >> 16) % 7;
    split.feed(bytes.substr(at, length));
    at += length;
    for (const InputEvent& e : drain(split)) got.push_back(e);
  }
  split.flush();
  for (const InputEvent& e : drain(split)) got.push_back(e);
  if (got.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!same(got[i], expected[i])) std::abort();
  }
  if (!same_replies(drain_replies(whole), drain_replies(split))) std::abort();

  // Pauses anywhere (a slow link), with an answer awaited or not, may change the meaning,
  // never the safety.
  InputDecoder paused;
  paused.expect_replies((data[0] & 2) != 0);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    paused.pause();
    paused.feed(bytes.substr(at, 3));
    if ((data[0] & 1) != 0) paused.flush();
    drain(paused);
    drain_replies(paused);
  }
  paused.flush();
  drain(paused);
  return 0;
}
