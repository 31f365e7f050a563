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
    return {end.status, {}};
  } catch (const forms::InputClosed&) {
    return {0, {}};
  } catch (const std::exception& error) {
    return {1, error.what()};
  }
}

screen::InputEvent App::next_input() {
  for (;;) {
    repaint();
    const screen::InputEvent event = backend_.read_input();
    if (event.type == screen::InputEvent::Type::kHangUp) throw forms::InputClosed{};
    if (event.type != screen::InputEvent::Type::kResize) return event;
  }
}

void App::repaint() {
  if (!handed_over_) backend_.present(render::render(*registry_));
}

void App::beep() { backend_.beep(); }

void App::hand_over() {
  if (handed_over_) return;
  handed_over_ = true;
  backend_.suspend();
}

void App::take_back() {
  if (!handed_over_) return;
  handed_over_ = false;
  backend_.resume();
  repaint();
}

void App::clear_screen() { backend_.clear(); }

}  // namespace ravlo::app
