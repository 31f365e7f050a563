// Feeds arbitrary packets to the reader of the answers that game servers send the wrappers'
// network game, and arbitrary names to the reader of a host's name: neither may crash or
// overrun, an answer holds no more than its packet, and what is read is written back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/gamedir/netgame.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravlo::gamedir;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const std::optional<ServerAnswer> answer = parse_answer(input)) {
    check(answer->version.size() + answer->description.size() + 9 <= size);
    for (int value :
         {answer->state, answer->players, answer->max_players, answer->mode, answer->mission}) {
      check(value >= 0 && value <= 255);
    }
    const std::string again = answer_packet(*answer);
    check(input.starts_with(again));
    (void)joinable(*answer, Family::kDoom2);
  }
  if (const std::optional<HostToken> token = token_of(input)) {
    check(host_description(*token).size() <= size);
  }
  if (const std::optional<std::string> host = named_host(input)) {
    check(*host == input && host->find_first_of(" \t\n;$`'\"\\") == std::string::npos);
    check(!host->starts_with("-"));
  }
  return 0;
}
