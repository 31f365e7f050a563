// The input decoder under the heaviest input a terminal sends: a sweep of the mouse in
// any-motion mode (one report per cell) and a long paste of text.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/terminal/input_decoder.h"

namespace {

// Builds 25 × 80 = 2000 reports, row by row, with coordinates counted from 1.
std::string mouse_sweep() {
  std::string bytes;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      bytes += "\x1b[<35;" + std::to_string(x) + ";" + std::to_string(y) + "M";
    }
  }
  return bytes;
}

// One decoder serves every iteration, so `bytes` must end on a complete sequence, or the remainder
// would run into the next pass.
void decode(benchmark::State& state, const std::string& bytes, std::size_t read_size) {
  ravlo::terminal::InputDecoder decoder;
  std::size_t events = 0;
  for (auto _ : state) {
    // substr shortens the last piece, so the size need not be a multiple of `read_size`.
    for (std::size_t at = 0; at < bytes.size(); at += read_size) {
      decoder.feed(std::string_view(bytes).substr(at, read_size));
      while (auto event = decoder.next()) {
        benchmark::DoNotOptimize(*event);
        ++events;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}

void BM_DecodeMouseSweep(benchmark::State& state) {
  static const std::string bytes = mouse_sweep();
  decode(state, bytes, static_cast<std::size_t>(state.range(0)));
}
// The shortest report, for cell 1;1, is 10 bytes, so 7-byte reads split every report across feeds.
BENCHMARK(BM_DecodeMouseSweep)->Arg(4096)->Arg(7);

void BM_DecodePastedText(benchmark::State& state) {
  static const std::string bytes = [] {
    std::string text;
    while (text.size() < 64 * 1024) text += "C:\\DOOM\\WADS\\caf\xC3\xA9 level 12.wad\r";
    return text;
  }();
  // Each line is 32 bytes, so the text is exactly 65536 bytes and a 4096-byte read holds 128 whole
  // lines, never splitting the two-byte letter.
  decode(state, bytes, 4096);
}
BENCHMARK(BM_DecodePastedText);

}  // namespace
