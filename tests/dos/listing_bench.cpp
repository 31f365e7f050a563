// How long the lists take on a directory of 100,000 files: the file list with a pattern, the
// directory list, and the bare DIR listing written into a file.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "tests/dos/temp_tree.h"

namespace ravlo::dos {
namespace {

constexpr int kFiles = 100000;

// One tree for every benchmark, made once (creating it takes longer than listing it) and
// removed when the program ends.
const testing::TempTree& big_directory() {
  static const testing::TempTree tree;
  static const bool filled = [] {
    for (int n = 0; n < kFiles; ++n)
      tree.file("many/FILE" + std::to_string(n) + (n % 3 == 0 ? ".txt" : ".WAD"));
    for (int n = 0; n < 100; ++n) tree.dir("many/DIR" + std::to_string(n));
    return true;
  }();
  (void)filled;
  return tree;
}

class NoConsole : public Console {
 public:
  void hand_over() override {}
  void take_back() override {}
  void clear_screen() override {}
};

void FilesMatchingAPattern(benchmark::State& state) {
  const FileSystem files({{'C', big_directory().root(), ""}}, big_directory().path("many"));
  for (auto _ : state) benchmark::DoNotOptimize(files.files(".", "*.WAD"));
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(FilesMatchingAPattern)->Unit(benchmark::kMillisecond);

void Subdirectories(benchmark::State& state) {
  const FileSystem files({{'C', big_directory().root(), ""}}, big_directory().path("many"));
  for (auto _ : state) benchmark::DoNotOptimize(files.subdirectories("."));
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(Subdirectories)->Unit(benchmark::kMillisecond);

void BareDirIntoAFile(benchmark::State& state) {
  FileSystem files({{'C', big_directory().root(), ""}}, big_directory().path("many"));
  NoConsole console;
  Interpreter interpreter(files, console, {});
  for (auto _ : state) interpreter.run("dir *.WAD /b > C:\\listing.tmp");
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BareDirIntoAFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ravlo::dos

BENCHMARK_MAIN();
