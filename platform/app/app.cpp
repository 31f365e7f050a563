#include "platform/app/app.h"

#include <exception>

#include "platform/render/renderer.h"

namespace ravlo::app {

App::App(screen::Backend& backend, dos::FileSystem& files,
         std::map<std::string, std::string> environment, dos::CommandRunner* runner)
    : backend_(backend), files_(files) {
  if (!runner) {
    own_interpreter_ = std::make_unique<dos::Interpreter>(files, *this, std::move(environment));
    runner = own_interpreter_.get();
  }
  runner_ = runner;
  registry_ = std::make_unique<forms::Registry>(*this, files_);
}

App::~App() = default;

App& app_of(const forms::Registry& registry) { return dynamic_cast<App&>(registry.host()); }

Outcome App::run(std::string_view first_form) {
  try {
    registry_->start(first_form);
    for (;;) registry_->dispatch(next_input());
  } catch (const forms::ProgramEnd& end) {
    // The last state shows where the terminal keeps it after the end; not where the
    // terminal's own screen comes back, nor over what a program that ended just now (the
    // game) left on the screen. The screen-reader mode's words stay as they are: what ended
    // the program was said last, and a reader would read any new words after it.
    if (!lent_out_ && !backend_.leaving_hides_screen() && !narrator_) present_if_due();
    return {end.status, {}};
  } catch (const forms::InputClosed&) {
    return {0, {}};
  } catch (const std::exception& error) {
    return {1, error.what()};
  }
}

screen::InputEvent App::next_input() {
  reclaim_terminal();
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
  reclaim_terminal();
  frame_due_ = false;
  screen::Frame frame = render::render(*registry_);
  if (narrator_) frame.words = render::words_of(narrator_->follow(*registry_));
  backend_.present(frame);
}

void App::beep() { backend_.beep(); }

void App::hand_over() {
  if (handed_over_) return;
  // The last program's terminal, never taken back, is lent on as it is.
  if (!lent_out_) {
    // The black desktop before the game shows where the terminal keeps its screen for the
    // child; where the child gets a screen of its own, it would never be seen.
    if (!backend_.leaving_hides_screen()) present_if_due();
    lent_out_ = true;
    backend_.suspend();
  }
  handed_over_ = true;
}

// The terminal is taken back only when it is next needed, so that a program that ends once
// its child has (the game) neither enters its screen again nor paints it for nobody.
void App::take_back() {
  if (!handed_over_) return;
  handed_over_ = false;
  repaint();
}

void App::reclaim_terminal() {
  if (!lent_out_ || handed_over_) return;
  lent_out_ = false;
  backend_.resume();
}

void App::clear_screen() {
  frame_due_ = false;  // nothing drawn before the clear is to come back after it
  reclaim_terminal();
  backend_.clear();
}

}  // namespace ravlo::app
