// What text typed or pasted into a text box costs, through the real forms in the headless
// back end: the record dialog's name box takes N characters as N key events (a paste from a
// terminal without bracketed paste, or fast typing) or as one bracketed paste, decoded from
// the terminal's bytes. Each case ends with one frame drawn, as the terminal shows it once
// the input has been taken. The cost must grow in proportion to N.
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
#include "platform/terminal/input_decoder.h"

namespace {

using namespace ravlo;
using screen::InputEvent;

// The text: path-like words with a two-byte letter, N characters in all.
std::u32string sample_text(std::size_t characters) {
  const std::u32string word = U"C:\\DOOM\\WADS\\caf\u00e9 level 12.wad ";
  std::u32string text;
  while (text.size() < characters) text += word;
  text.resize(characters);
  return text;
}

std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) screen::append_utf8(out, c);
  return out;
}

// The record dialog open on the main window, its name box focused, then `input`.
void run_session(benchmark::State& state, const bench::GameDirectory& game,
                 const std::vector<InputEvent>& input, std::size_t expected_bytes) {
  headless::HeadlessBackend backend;
  dos::FileSystem files({{'C', game.path(), ""}}, game.path());
  app::App app(backend, files, {});
  program::define_forms(app.registry());
  std::vector<InputEvent> script = {InputEvent::character('d'),  // "&DOOM" in the About window
                                    InputEvent::character('o', true),
                                    InputEvent::character('r', true)};
  script.insert(script.end(), input.begin(), input.end());
  backend.push(script);
  backend.close();
  const app::Outcome outcome = app.run(program::kMainForm);
  const std::string typed = app.registry().form("RECORD")["recordtext"].selected_text();
  if (!outcome.error.empty() || typed.size() != expected_bytes || backend.presents() == 0) {
    state.SkipWithError("the text did not reach the record dialog's name box");
  }
}

void BM_TypeIntoTextBox(benchmark::State& state) {
  bench::GameDirectory game(0, "");
  const std::u32string text = sample_text(static_cast<std::size_t>(state.range(0)));
  std::vector<InputEvent> keys;
  for (char32_t c : text) keys.push_back(InputEvent::character(c));
  for (auto _ : state) run_session(state, game, keys, utf8(text).size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TypeIntoTextBox)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// The terminal's bytes, bracketed, through the decoder and then the forms.
void BM_PasteIntoTextBox(benchmark::State& state) {
  bench::GameDirectory game(0, "");
  const std::string text = utf8(sample_text(static_cast<std::size_t>(state.range(0))));
  const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
  for (auto _ : state) {
    terminal::InputDecoder decoder;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
      decoder.feed(std::string_view(bytes).substr(at, 4096));
    }
    std::vector<InputEvent> events;
    while (auto event = decoder.next()) events.push_back(std::move(*event));
    run_session(state, game, events, text.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
// The largest is about the most one paste keeps (its first MiB of bytes; a drop needs no
// more): a million characters, 1,031,250 bytes.
BENCHMARK(BM_PasteIntoTextBox)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
