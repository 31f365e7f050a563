// What drawing the screen costs: a full frame of a busy screen, what a back end has to send
// after a one-cell change, and one scroll step of a very long list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/app/dos_files.h"
#include "platform/dos/filesystem.h"
#include "platform/forms/registry.h"
#include "platform/render/renderer.h"
#include "platform/screen/input.h"
#include "tests/support/temp_dir.h"

namespace ravlo {
namespace {

using forms::Kind;

// The forms without a terminal: no input ever comes, nothing is run.
class QuietHost : public forms::Host {
 public:
  screen::InputEvent next_input() override { throw forms::InputClosed{}; }
  void repaint() override {}
  void beep() override {}
};

// A C: drive of its own with a few directories and files, removed at the end.
class ScratchDrive {
 public:
  ScratchDrive() {
    for (const char* dir : {"doom", "doom/maps", "doom/wads", "doom/demos", "games"}) dir_.dir(dir);
    for (int i = 0; i < 12; ++i) dir_.file("doom/level" + std::to_string(i) + ".wad");
  }
  std::string root() const { return dir_.path(); }
  std::string current() const { return dir_.path() + "/doom"; }

 private:
  testing::TempDir dir_;
};

void fill_busy(forms::Form& self) {
  for (int i = 0; i < 50; ++i) {
    std::string item = "E0M0: A level with a long name";
    item[1] = static_cast<char>('1' + i / 9);
    item[3] = static_cast<char>('1' + i % 9);
    self["levels"].add_item(std::move(item));
  }
  self["levels"].set_list_index(3);
}

// The main window of a launcher with most kinds of control, and a file dialog over it.
const forms::FormDefinition& busy_form() {
  static const forms::FormDefinition definition{
      {"BUSY", "Ravlo Launcher", 1, 2, 22, 76},
      {
          {1, "run", Kind::kCommandButton, "Run &DOOM", 0, 1, 3, 14, 0},
          {2, "setup", Kind::kCommandButton, "&Setup", 0, 16, 3, 14, 1},
          {3, "options", Kind::kCommandButton, "&Options", 0, 31, 3, 14, 2},
          {4, "exit", Kind::kCommandButton, "E&xit", 0, 46, 3, 14, 3},
          {5, "fast", Kind::kCheckBox, "Fas&t monsters", 4, 1, 1, 24, 4, {.value = 1}},
          {6, "respawn", Kind::kCheckBox, "&Respawn", 5, 1, 1, 24, 5},
          {7, "nomo", Kind::kCheckBox, "&No monsters", 6, 1, 1, 24, 6},
          {8, "one", Kind::kOptionButton, "Player &1", 8, 1, 1, 14, 7, {.value = 1}},
          {9, "two", Kind::kOptionButton, "Player &2", 9, 1, 1, 14, 8},
          {10, "title", Kind::kLabel, "Starting for:", 11, 1, 1, 20, 9},
          {11, "check", Kind::kLabel, "DOOM II", 12, 1, 1, 20, 10, {.fg = 15, .bg = 1}},
          {12, "levels", Kind::kListBox, "", 4, 27, 14, 44, 11},
          {13, "name", Kind::kTextBox, "C:\\DOOM\\PLAYER.CFG", 14, 1, 3, 24, 12},
          {14,
           "turbo",
           Kind::kHScrollBar,
           "",
           18,
           1,
           1,
           24,
           13,
           {.value = 150, .min = 10, .max = 255}},
          {15, "pic", Kind::kPictureBox, "", 18, 27, 2, 44, 14},
          {16, "slot", Kind::kLabel, "Slot 1: None", 0, 0, 1, 42, 15, {.parent = "pic"}},
      },
      {{"", forms::Event::kLoad, fill_busy}}};
  return definition;
}

const forms::FormDefinition& files_form() {
  static const forms::FormDefinition definition{
      {"FILES", "Add a WAD file", 5, 14, 16, 52},
      {
          {1, "drive", Kind::kDriveList, "", 0, 1, 1, 22, 0},
          {2, "dir", Kind::kDirList, "", 2, 1, 9, 22, 1},
          {3, "files", Kind::kFileList, "", 0, 25, 11, 24, 2, {.pattern = "*.WAD"}},
          {4, "done", Kind::kCommandButton, "&Finished", 11, 1, 3, 14, 3},
      },
      {}};
  return definition;
}

// The registry and everything it needs, on one busy screen.
struct Screen {
  QuietHost host;
  ScratchDrive drive;
  dos::FileSystem files{{{'C', drive.root(), ""}}, drive.current()};
  app::DosFiles lists{files};
  forms::Registry registry{host, lists};

  Screen() {
    registry.define(busy_form());
    registry.define(files_form());
    registry.start("BUSY");
    registry.form("FILES").show();
  }
};

// Aligned, so that an edit elsewhere in this file cannot move the figures: the same loop,
// placed 32 bytes off a cache line by the linker, took 1.8 microseconds instead of 0.95.
[[gnu::aligned(64)]] int cells_that_differ(const screen::CellBuffer& a,
                                           const screen::CellBuffer& b) {
  int changed = 0;
  for (int y = 0; y < screen::kRows; ++y) {
    for (int x = 0; x < screen::kColumns; ++x) changed += a.at(x, y) == b.at(x, y) ? 0 : 1;
  }
  return changed;
}

void BM_FullFrame(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    screen::Frame frame = render::render(screen.registry);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_FullFrame);

// A check box toggled between two frames: render, then find what changed, as a back end
// does before it sends anything. `cells_sent` is what reaches the terminal.
void BM_OneCellChange(benchmark::State& state) {
  Screen screen;
  forms::Control& box = screen.registry.form("BUSY")["respawn"];
  screen::Frame shown = render::render(screen.registry);
  long sent = 0;
  for (auto _ : state) {
    box.set_value(1 - box.value());
    screen::Frame next = render::render(screen.registry);
    sent += cells_that_differ(shown.cells, next.cells);
    shown = next;
  }
  state.counters["cells_sent"] =
      benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneCellChange);

// Only the counting of changed cells, for the share of the above.
void BM_CompareFrames(benchmark::State& state) {
  Screen screen;
  const screen::Frame a = render::render(screen.registry);
  screen::Frame b = a;
  b.cells.at(40, 12).glyph = U'#';
  for (auto _ : state) benchmark::DoNotOptimize(cells_that_differ(a.cells, b.cells));
}
BENCHMARK(BM_CompareFrames);

const forms::FormDefinition& long_list_form() {
  static const forms::FormDefinition definition{
      {"LONG", "Files", 1, 10, 22, 60}, {{1, "list", Kind::kListBox, "", 0, 1, 18, 56, 0}}, {}};
  return definition;
}

// One step of the selection through a list of `range(0)` items, then a frame: the cost
// should be that of the rows on view, whatever the length of the list.
void BM_ListStep(benchmark::State& state) {
  QuietHost host;
  ScratchDrive drive;
  dos::FileSystem files{{{'C', drive.root(), ""}}, drive.current()};
  app::DosFiles lists{files};
  forms::Registry registry{host, lists};
  registry.define(long_list_form());
  forms::Control& list = registry.start("LONG")["list"];
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) list.add_item("FILE" + std::to_string(i) + ".WAD");
  list.set_list_index(0);
  int index = 0;
  for (auto _ : state) {
    index = index + 1 < count ? index + 1 : 0;
    list.set_list_index(index);
    screen::Frame frame = render::render(registry);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ListStep)->Arg(20)->Arg(100000);

const forms::FormDefinition& file_list_form() {
  static const forms::FormDefinition definition{
      {"FILES", "Files", 1, 10, 22, 60}, {{1, "wads", Kind::kFileList, "", 0, 1, 18, 56, 0}}, {}};
  return definition;
}

// A directory of `count` WADs named "Pk0.wad", "map1.wad", ...: made once for the whole
// program (the benchmark's function runs several times), removed at its end.
const std::string& wad_directory(int count) {
  static const testing::TempDir made;
  static const std::string path = [count] {
    for (int i = 0; i < count; ++i) made.file((i % 2 ? "map" : "Pk") + std::to_string(i) + ".wad");
    return made.path();
  }();
  return path;
}

// A typed letter in a file list of `range(0)` names, then a frame: "m" and "p" in turn, each
// a jump from one end of the list to the other. RAVLO_BENCH_DIRECTORY names a directory to
// list instead of one made here (the harness's growth directory of a million WADs, say).
void BM_TypeToFind(benchmark::State& state) {
  QuietHost host;
  const char* given = std::getenv("RAVLO_BENCH_DIRECTORY");
  const std::string directory = given ? given : wad_directory(static_cast<int>(state.range(0)));
  dos::FileSystem files{{{'C', "/", ""}}, directory};
  app::DosFiles lists{files};
  forms::Registry registry{host, lists};
  registry.define(file_list_form());
  forms::Control& list = registry.start("FILES")["wads"];
  list.set_pattern("*.WAD");
  state.counters["rows"] = list.list_count();
  char32_t letter = U'm';
  for (auto _ : state) {
    list.handle_key(screen::InputEvent::character(letter));
    letter = letter == U'm' ? U'p' : U'm';
    screen::Frame frame = render::render(registry);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_TypeToFind)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ravlo
