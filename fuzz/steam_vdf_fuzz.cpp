// Feeds arbitrary bytes to the reader of Steam's libraryfolders.vdf and to the WAD directory
// reader of ravlo-gamedir: neither may crash, overrun or give more than the input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/gamedir/iwad.h"
#include "tools/gamedir/steam_vdf.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravlo::gamedir;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::size_t total = 0;
  for (const std::string& folder : steam_library_folders(input)) {
    check(!folder.empty());
    total += folder.size();
  }
  check(total <= size);

  const WadReading reading = read_wad_directory(input);
  check(reading.directory.has_value() != !reading.problem.empty());
  if (reading.directory) {
    check(reading.directory->lumps.size() * 16 + 12 <= size);
    for (const std::string& lump : reading.directory->lumps) check(lump.size() <= 8);
    const Identity identity = identify(*reading.directory);
    check((identity.game != nullptr) != !identity.problem.empty());
  }
  return 0;
}
