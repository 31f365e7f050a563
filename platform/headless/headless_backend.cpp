/*
 * Stands in for a real screen and keyboard in memory, with one thread feeding events and another
 * reading them and presenting frames. A single mutex guards the queue, the last frame, the flags
 * and the counters, so a getter returns a copy taken under the lock. One condition variable serves
 * both directions: new input or closing wakes the reader, and a reader that starts to wait wakes
 * whoever waits for idleness.
 */
#include "platform/headless/headless_backend.h"

namespace ravlo::headless {

void HeadlessBackend::push(const screen::InputEvent& event) {
  std::lock_guard lock(mutex_);
  queue_.push_back(event);
  changed_.notify_all();
}

// The whole batch goes in under one lock, so a reader that takes the first event already finds the
// others through input_waiting.
void HeadlessBackend::push(const std::vector<screen::InputEvent>& events) {
  std::lock_guard lock(mutex_);
  queue_.insert(queue_.end(), events.begin(), events.end());
  changed_.notify_all();
}

void HeadlessBackend::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

bool HeadlessBackend::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Both conditions are needed: just after a push waiting_ is still true until the reader wakes,
  // and only the filled queue shows that work is pending.
  return changed_.wait_for(lock, timeout, [&] { return stopped_ || (waiting_ && queue_.empty()); });
}

void HeadlessBackend::set_stopped() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

screen::Frame HeadlessBackend::frame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

std::string HeadlessBackend::text() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (int y = 0; y < screen::kRows; ++y) {
    text += frame_.cells.row_text(y);
    text += '\n';
  }
  return text;
}

int HeadlessBackend::presents() const {
  std::lock_guard lock(mutex_);
  return presents_;
}
int HeadlessBackend::suspends() const {
  std::lock_guard lock(mutex_);
  return suspends_;
}
int HeadlessBackend::clears() const {
  std::lock_guard lock(mutex_);
  return clears_;
}
int HeadlessBackend::beeps() const {
  std::lock_guard lock(mutex_);
  return beeps_;
}
bool HeadlessBackend::suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void HeadlessBackend::present(const screen::Frame& frame) {
  std::lock_guard lock(mutex_);
  frame_ = frame;
  ++presents_;
}

screen::InputEvent HeadlessBackend::read_input() {
  std::unique_lock lock(mutex_);
  waiting_ = true;
  // Wakes wait_idle, which may be blocked until waiting_ becomes true.
  changed_.notify_all();
  changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
  waiting_ = false;
  // Empty here means closed. Events queued before close are still delivered first, and after them
  // each call returns a hang-up without blocking.
  if (queue_.empty()) {
    screen::InputEvent hang_up;
    hang_up.type = screen::InputEvent::Type::kHangUp;
    return hang_up;
  }
  const screen::InputEvent event = queue_.front();
  queue_.pop_front();
  return event;
}

bool HeadlessBackend::input_waiting() {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

void HeadlessBackend::suspend() {
  std::lock_guard lock(mutex_);
  suspended_ = true;
  ++suspends_;
}

void HeadlessBackend::resume() {
  std::lock_guard lock(mutex_);
  suspended_ = false;
}

void HeadlessBackend::clear() {
  std::lock_guard lock(mutex_);
  // The blanks go into the stored frame, so text() shows an empty screen at once, without a
  // present being counted.
  frame_.cells.fill(screen::Cell{U' ', 7, 0});
  ++clears_;
}

void HeadlessBackend::beep() {
  std::lock_guard lock(mutex_);
  ++beeps_;
}

}  // namespace ravlo::headless
