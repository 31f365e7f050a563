// How long the launcher takes for what the user waits on: from start to the main window
// (forms, rendering, the executable check through a real listing file), and building the
// game's command line with every dialog filled in.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/game_directory.h"
#include "launcher/program.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/forms/form.h"
#include "platform/headless/headless_backend.h"
#include "platform/screen/input.h"

namespace {

using namespace ravlo;

void BM_StartUpToMainWindow(benchmark::State& state) {
  bench::GameDirectory game(40, "LEVEL");
  for (auto _ : state) {
    headless::HeadlessBackend backend;
    dos::FileSystem files({{'C', game.path(), ""}}, game.path());
    app::App app(backend, files, {});
    program::define_forms(app.registry());
    backend.push(screen::InputEvent::character('d', true));  // "&DOOM"
    backend.close();
    const app::Outcome outcome = app.run(program::kMainForm);
    if (!outcome.error.empty() || !app.registry().form("RAVLO").visible()) {
      state.SkipWithError("the main window did not come up");
      break;
    }
  }
}
BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond);

void BM_GameCommandLine(benchmark::State& state) {
  bench::GameDirectory game(40, "LEVEL");
  headless::HeadlessBackend backend;
  dos::FileSystem files({{'C', game.path(), ""}}, game.path());
  app::App app(backend, files, {});
  forms::Registry& registry = app.registry();
  program::define_forms(registry);
  registry.form(program::kMainForm);  // start-up: the slots and the skill list
  forms::Form& option = registry.form("OPTION");
  for (const char* box :
       {"altdeath", "deathmatch", "Fast", "Useleft", "Nojoy", "Nomonsters", "Nomusic", "Nosfx",
        "Nosound", "Respawn", "Right", "turboe", "Net", "Loadgame", "rRecord"}) {
    option[box].set_value(1);
  }
  registry.form("RECORD")["recordtext"].set_text("d\xC3\xA9mo1.lmp");
  registry.form("MAP")["ep2op"].set_value(1);
  registry.form("MAP")["Maplist"].set_list_index(4);
  registry.form("SKILL")["lstLevel"].set_list_index(3);
  for (int slot = 3; slot <= 15; ++slot) {
    registry.form("ADDFILE")["Label" + std::to_string(slot)].set_caption(
        "C:\\WADS\\MY LEVELS\\LEVEL" + std::to_string(slot) + ".WAD");
  }
  for (auto _ : state) benchmark::DoNotOptimize(program::game_command_line(registry));
}
BENCHMARK(BM_GameCommandLine);

}  // namespace
