// Damaged terminfo entries: a real entry of the system's database with bytes changed and cut
// short as the input says, and the input itself as an entry. The reader must refuse or read
// them without reading outside them; what it reads is kept within the entry's strings.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminfo.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

const std::string& real_entry() {
  static const std::string bytes = [] {
    std::string read;
    const std::optional<std::string> path =
        ravlo::terminal::find_compiled_description("xterm-256color");
    if (!path) return read;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      read.append(buffer, static_cast<std::size_t>(got));
    }
    if (fd >= 0) ::close(fd);
    return read;
  }();
  return bytes;
}

void read_and_check(std::string_view entry) {
  const std::optional<ravlo::terminal::TerminalDescription> read =
      ravlo::terminal::read_compiled_description(entry);
  if (!read) return;
  for (const auto& value : read->values()) {
    check(value.text.size() < entry.size());
    check(value.number >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_and_check(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& real = real_entry();
  if (real.empty() || size < 2) return 0;
  // The first two bytes: where the copy is cut; then (two bytes of place, one of value) each.
  std::string damaged = real;
  damaged.resize((data[0] | data[1] << 8) % (real.size() + 1));
  for (std::size_t i = 2; i + 2 < size && !damaged.empty(); i += 3) {
    damaged[(data[i] | data[i + 1] << 8) % damaged.size()] = static_cast<char>(data[i + 2]);
  }
  read_and_check(damaged);
  return 0;
}
