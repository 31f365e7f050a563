#include "platform/app/app.h"

#include <exception>

#include "platform/render/renderer.h"

namespace ravlo::app {

App::App(screen::Backend& backend, dos::FileSystem& files,
         std::map<std::string, std::string> environment, dos::CommandRunner* runner)
    : backend_(backend) {
  if (!runner) {
    own_interpreter_ = std::make_unique<dos::Interpreter>(files, *this, std::move(environment));
    runner = own_interpreter_.get();
  }
  runner_ = runner;
  registry_ = std::make_unique<forms::Registry>(*this, files, *runner_);
}

App::~App() = default;

Outcome App::run(std::string_view first_form) {
  try {
    registry_->start(first_form);
    for (;;) registry_->dispatch(next_input());
  } catch (const forms::ProgramEnd& end) {
    present_if_due();  // the last state shows, as the black desktop before the game ends
    return {end.status, {}, end.farewell};
  } catch (const forms::InputClosed&) {
    return {0, {}};
  } catch (const std::exception& error) {
    return {1, error.what()};
  }
}

screen::InputEvent App::next_input() {
  for (;;) {
    repaint();  // whatever the last event changed
    // Keys that arrived together (a paste, key repeat over a slow link) are all handled
    // before one frame shows where they led; drawing each would only fall further behind.
    if (!backend_.input_waiting()) present_if_due();
    const screen::InputEvent event = backend_.read_input();
    if (event.type == screen::InputEvent::Type::kHangUp) throw forms::InputClosed{};
    if (event.type != screen::InputEvent::Type::kResize) return event;
  }
}

// A burst of changes (start-up sets five desktop properties in a row) costs one frame: the
// screen is drawn when the program next waits for input or lends the terminal out.
void App::repaint() { frame_due_ = true; }

void App::present_if_due() {
  if (!frame_due_ || handed_over_) return;
  frame_due_ = false;
  backend_.present(render::render(*registry_));
}

void App::beep() { backend_.beep(); }

void App::hand_over() {
  if (handed_over_) return;
  present_if_due();
  handed_over_ = true;
  backend_.suspend();
}

void App::take_back() {
  if (!handed_over_) return;
  handed_over_ = false;
  backend_.resume();
  repaint();
  present_if_due();
}

void App::clear_screen() {
  frame_due_ = false;  // nothing drawn before the clear is to come back after it
  backend_.clear();
}

}  // namespace ravlo::app
