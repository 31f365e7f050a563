// Damaged terminfo entries: a real entry of the system's database with bytes changed and cut
// short as the input says, and the input itself as an entry. The reader must refuse or read
// them without reading outside them; what it reads is kept within the entry's strings. Each
// capability Ravlo fills in, and the input itself as one, is then checked and filled in: it is
// refused, or filled in without reading outside it, and never to more than a bounded length.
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

// A refused string fills in as nothing. Each piece of a string is sent at most once (its
// conditionals only go forward), a printed number in at most 99 places and its prefix; and
// a byte it makes is never a NUL.
void fill_and_check(std::string_view format, int first, int second) {
  const ravlo::terminal::ParameterString string(format, 2);
  const std::string filled = string.fill(first, second);
  if (!string.problem().empty()) check(string.empty());
  if (string.empty()) check(filled.empty());
  check(filled.size() <= format.size() * 128);
  if (format.find('\0') == std::string_view::npos) check(filled.find('\0') == std::string::npos);
}

void read_and_check(std::string_view entry) {
  const std::optional<ravlo::terminal::TerminalDescription> read =
      ravlo::terminal::read_compiled_description(entry);
  if (!read) return;
  for (const auto& value : read->values()) {
    check(value.text.size() < entry.size());
    check(value.number >= 0);
  }
  for (const char* name : {"cup", "csr", "hpa", "vpa", "cuf", "setaf", "setab", "setf", "setb"}) {
    fill_and_check(read->string(name), 24, 79);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  read_and_check(input);
  fill_and_check(input, size > 0 ? data[0] - 128 : 0, static_cast<int>(size) * 1000003);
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
