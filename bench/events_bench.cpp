// Events per second through the real forms in the headless back end: a scripted session of
// keys, mouse moves and clicks over the main window and three of its dialogs, each event
// dispatched, rendered and presented as in the terminal. What the model and the renderer
// cost alone, without a terminal. Start-up (forms, the executable check) is measured apart,
// with no rounds, so that it can be taken out of the figure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/game_directory.h"
#include "launcher/program.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/forms/form.h"
#include "platform/headless/headless_backend.h"
#include "platform/screen/input.h"

namespace {

using namespace ravlo;
using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

void repeat(std::vector<InputEvent>& script, const InputEvent& event, int times) {
  script.insert(script.end(), static_cast<std::size_t>(times), event);
}

// One round leaves the program where it started: the main window on top, the focus on its
// run button, every dialog hidden.
std::vector<InputEvent> one_round() {
  std::vector<InputEvent> script;
  const auto alt = [](char letter) { return InputEvent::character(letter, true); };
  const auto key = [](Key k) { return InputEvent::key_press(k); };
  script.push_back(alt('o'));  // the switches dialog
  repeat(script, key(Key::kTab), 4);
  repeat(script, key(Key::kBackTab), 2);
  script.push_back(alt('f'));
  script.push_back(alt('k'));  // the skill list
  repeat(script, key(Key::kDown), 3);
  repeat(script, key(Key::kUp), 3);
  script.push_back(alt('f'));
  script.push_back(alt('a'));  // the extra WAD dialog and its file list
  repeat(script, key(Key::kDown), 4);
  script.push_back(key(Key::kPageDown));
  script.push_back(key(Key::kHome));
  script.push_back(alt('f'));
  for (int x = 16; x < 64; x += 4) {  // the pointer sweeps over the buttons
    script.push_back(InputEvent::mouse(MouseAction::kMove, x, 12));
  }
  // A click on "S&kill" (screen row 15, column 50) and its dialog closed again.
  script.push_back(InputEvent::mouse(MouseAction::kPress, 50, 15));
  script.push_back(InputEvent::mouse(MouseAction::kRelease, 50, 15));
  script.push_back(alt('f'));
  repeat(script, key(Key::kTab), 8);  // once round the main window's focus order
  return script;
}

void BM_ScriptedSession(benchmark::State& state) {
  bench::GameDirectory game(30, "MAP");
  const std::vector<InputEvent> round = one_round();
  const int rounds = static_cast<int>(state.range(0));
  std::size_t events = 0;
  for (auto _ : state) {
    headless::HeadlessBackend backend;
    dos::FileSystem files({{'C', game.path(), ""}}, game.path());
    app::App app(backend, files, {});
    program::define_forms(app.registry());
    backend.push(InputEvent::character('d'));  // "&DOOM" on the About window
    for (int r = 0; r < rounds; ++r) {
      for (const InputEvent& event : round) backend.push(event);
    }
    backend.close();
    const app::Outcome outcome = app.run(program::kMainForm);
    forms::Registry& registry = app.registry();
    const bool back_home = registry.form("RAVLO").visible() && !registry.form("OPTION").visible() &&
                           !registry.form("SKILL").visible() && !registry.form("ADDFILE").visible();
    // The dialogs really took their keys: the lists were stepped and brought back to the top.
    const bool used = rounds == 0 || (registry.form("SKILL")["lstLevel"].list_index() == 0 &&
                                      registry.form("ADDFILE")["File1"].list_index() == 0);
    if (!outcome.error.empty() || !back_home || !used) {
      state.SkipWithError("the scripted session did not end on the main window");
      break;
    }
    events += 1 + round.size() * static_cast<std::size_t>(rounds);
  }
  state.SetItemsProcessed(static_cast<int64_t>(events));
  state.counters["events_per_round"] = static_cast<double>(round.size());
}
BENCHMARK(BM_ScriptedSession)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
