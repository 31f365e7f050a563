/*
 * Builds and parses the query and answer packets of the ports' servers, ranks the games that
 * answered, and reads the command-line words and host value that bear on a network game. An answer
 * goes through parse_answer into a ServerAnswer; best_game then drops those that joinable refuses
 * and keeps the one better_game puts first. A game hosted by a wrapper carries its token as text
 * in the description, written by host_description and read back by token_of. Input that does not
 * fit gives an empty optional, or the default for a port number, and no state is kept between
 * calls.
 */
#include "tools/gamedir/netgame.h"

#include <charconv>
#include <tuple>

#include "tools/gamedir/text.h"

namespace ravlo::gamedir {
namespace {

constexpr unsigned kQuery = 13;
constexpr unsigned kQueryResponse = 14;
// host_description writes these two pieces and token_of looks for them, so a changed wording makes
// wrappers with the old one see no token, and better_game then ranks such a game as one that does
// not give way.
constexpr std::string_view kTokenHead = "Ravlo game for ";
constexpr std::string_view kTokenPlayers = " players #";

// Reads the packet from the front, as the ports write it: big-endian integers and
// NUL-ended strings.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<unsigned> int8() {
    if (bytes_.empty()) return std::nullopt;
    const auto value = static_cast<unsigned char>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }
  std::optional<unsigned> int16() {
    // Two statements fix the order of the reads; inside one expression the compiler could take the
    // low byte first. Bytes 0x00 0x0e give 14.
    const std::optional<unsigned> high = int8();
    const std::optional<unsigned> low = int8();
    if (!high || !low) return std::nullopt;
    return *high << 8 | *low;
  }
  std::optional<std::string> string() {
    const std::size_t end = bytes_.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::string out(bytes_.substr(0, end));
    bytes_.remove_prefix(end + 1);
    return out;
  }

 private:
  std::string_view bytes_;
};

// A whole decimal number of `text`, within [0, max].
template <typename Number>
std::optional<Number> number_of(std::string_view text, Number max) {
  // 20 digits is the length of the largest 64-bit value, 18446744073709551615. The digit check
  // below also refuses a minus sign, which from_chars would take for a signed type.
  if (text.empty() || text.size() > 20) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

bool is_host_name(std::string_view name) {
  if (name.empty() || name.size() > 253 || name.front() == '-' || name.front() == '.') {
    return false;
  }
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

// The braces make a string of two characters; built from a C string, it would end at the leading
// zero byte.
std::string query_packet() { return std::string{'\0', static_cast<char>(kQuery)}; }

std::optional<ServerAnswer> parse_answer(std::string_view packet) {
  // The caller's receive buffer is one byte longer than this limit, so an oversized datagram shows
  // up as too long here instead of being parsed cut short.
  if (packet.size() > kMaxAnswerBytes) return std::nullopt;
  Reader reader(packet);
  if (reader.int16() != kQueryResponse) return std::nullopt;
  ServerAnswer answer;
  // The reads follow the order on the wire. One that fails does not stop the later ones, so
  // nothing is used until the check below has seen them all.
  std::optional<std::string> version = reader.string();
  const std::optional<unsigned> state = reader.int8();
  const std::optional<unsigned> players = reader.int8();
  const std::optional<unsigned> max_players = reader.int8();
  const std::optional<unsigned> mode = reader.int8();
  const std::optional<unsigned> mission = reader.int8();
  std::optional<std::string> description = reader.string();
  // Newer ports add the protocols they speak after the description; they are not needed.
  if (!version || !state || !players || !max_players || !mode || !mission || !description) {
    return std::nullopt;
  }
  answer.version = std::move(*version);
  answer.state = static_cast<int>(*state);
  answer.players = static_cast<int>(*players);
  answer.max_players = static_cast<int>(*max_players);
  answer.mode = static_cast<int>(*mode);
  answer.mission = static_cast<int>(*mission);
  answer.description = std::move(*description);
  return answer;
}

std::string answer_packet(const ServerAnswer& answer) {
  std::string out{'\0', static_cast<char>(kQueryResponse)};
  out += answer.version;
  out += '\0';
  for (int value :
       {answer.state, answer.players, answer.max_players, answer.mode, answer.mission}) {
    // Each value goes out as a single byte, so only 0 to 255 survives the trip: 256 would be read
    // back as 0.
    out += static_cast<char>(value);
  }
  out += answer.description;
  out += '\0';
  return out;
}

bool joinable(const ServerAnswer& answer, Family family) {
  // Missions: 0 DOOM; 1 DOOM II, 2 TNT: Evilution, 3 The Plutonia Experiment.
  const bool same_family =
      family == Family::kDoom ? answer.mission == 0 : answer.mission >= 1 && answer.mission <= 3;
  // A server with no player yet is refused as well as a full one: with max_players 4, only 1 to 3
  // connected players pass.
  return same_family && answer.state == 0 && answer.players >= 1 &&
         answer.players < answer.max_players;
}

std::string host_description(const HostToken& token) {
  return std::string(kTokenHead) + std::to_string(token.players) + std::string(kTokenPlayers) +
         std::to_string(token.time_ms) + "-" + std::to_string(token.random);
}

std::optional<HostToken> token_of(std::string_view description) {
  if (!description.starts_with(kTokenHead)) return std::nullopt;
  description.remove_prefix(kTokenHead.size());
  const std::size_t players_end = description.find(kTokenPlayers);
  if (players_end == std::string_view::npos) return std::nullopt;
  const std::string_view stamp = description.substr(players_end + kTokenPlayers.size());
  const std::size_t dash = stamp.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  // For "Ravlo game for 4 players #1700000000000-99" the three parts are "4", "1700000000000" and
  // "99". The split is at the first dash, so a further dash lands in the last part and number_of
  // refuses it.
  const auto players = number_of<int>(description.substr(0, players_end), 64);
  const auto time_ms = number_of<std::uint64_t>(stamp.substr(0, dash), UINT64_MAX);
  const auto random = number_of<std::uint32_t>(stamp.substr(dash + 1), UINT32_MAX);
  if (!players || !time_ms || !random) return std::nullopt;
  return HostToken{*players, *time_ms, *random};
}

std::string address_text(std::uint32_t ip, int port) {
  std::string out = std::to_string(ip >> 24) + "." + std::to_string(ip >> 16 & 0xff) + "." +
                    std::to_string(ip >> 8 & 0xff) + "." + std::to_string(ip & 0xff);
  if (port != kDefaultNetPort) {
    out += ':';
    out += std::to_string(port);
  }
  return out;
}

std::string address_text(const FoundServer& server) { return address_text(server.ip, server.port); }

bool better_game(const FoundServer& a, const FoundServer& b) {
  if (a.answer.players != b.answer.players) return a.answer.players > b.answer.players;
  const std::optional<HostToken> ta = token_of(a.answer.description);
  const std::optional<HostToken> tb = token_of(b.answer.description);
  // Exactly one of the two has a token here, and the one without it wins.
  if (ta.has_value() != tb.has_value()) return !ta.has_value();
  if (ta && tb && std::tie(ta->time_ms, ta->random) != std::tie(tb->time_ms, tb->random)) {
    return std::tie(ta->time_ms, ta->random) < std::tie(tb->time_ms, tb->random);
  }
  return std::tie(a.ip, a.port) < std::tie(b.ip, b.port);
}

std::optional<FoundServer> best_game(const std::vector<FoundServer>& found, Family family,
                                     std::string_view own) {
  std::optional<FoundServer> best;
  for (const FoundServer& server : found) {
    if (!joinable(server.answer, family)) continue;
    // Without the check for an empty `own`, a search that leaves nothing out would still drop
    // servers whose description is empty.
    if (!own.empty() && server.answer.description == own) continue;
    if (!best || better_game(server, *best)) best = server;
  }
  return best;
}

std::vector<std::string> host_decided_words(const std::vector<std::string>& port_args) {
  struct Decided {
    std::string_view name;
    int values;
  };
  static constexpr Decided kDecided[] = {
      {"-warp", 2},       {"-skill", 1},   {"-deathmatch", 0}, {"-altdeath", 0},
      {"-nomonsters", 0}, {"-respawn", 0}, {"-fast", 0},       {"-loadgame", 1},
  };
  std::vector<std::string> words;
  for (std::size_t i = 0; i < port_args.size(); ++i) {
    for (const Decided& decided : kDecided) {
      // After a match the loop goes on through the table with `i` perhaps moved to a value. That
      // cannot match a second time, since a value taken never starts with "-" and every name does.
      if (lower(port_args[i]) != decided.name) continue;
      words.push_back(upper(decided.name));
      for (int taken = 0;
           taken < decided.values && i + 1 < port_args.size() && !port_args[i + 1].starts_with("-");
           ++taken) {
        // Advancing `i` keeps the outer loop from reading the value as a word of its own. For
        // -warp 7 -fast, the second value of -warp is not taken, because -fast starts with "-".
        words.push_back(port_args[++i]);
      }
    }
  }
  return words;
}

std::optional<std::string> named_host(std::string_view value) {
  std::string_view host = value;
  // With more than one colon the last one splits, and is_host_name then refuses the colon left in
  // the host part.
  const std::size_t colon = value.rfind(':');
  if (colon != std::string_view::npos) {
    // An empty, non-numeric or zero port, or one above 65535, refuses the whole value. join_named
    // relies on this when it converts the same digits with std::stoi, which throws on bad input.
    const auto port = number_of<int>(value.substr(colon + 1), 65535);
    if (!port || *port == 0) return std::nullopt;
    host = value.substr(0, colon);
  }
  if (!is_host_name(host)) return std::nullopt;
  return std::string(value);
}

int net_port_of(const std::vector<std::string>& port_args) {
  // The port reads the first -port.
  for (std::size_t i = 0; i + 1 < port_args.size(); ++i) {
    if (lower(port_args[i]) != "-port") continue;
    const auto chosen = number_of<int>(port_args[i + 1], 65535);
    // An unusable number, such as 0 or 70000, gives the default at once; a later -port is not
    // tried.
    return chosen && *chosen > 0 ? *chosen : kDefaultNetPort;
  }
  return kDefaultNetPort;
}

}  // namespace ravlo::gamedir
