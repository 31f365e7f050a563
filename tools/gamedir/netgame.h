// What the wrappers' network game reads and writes on the wire: the query that Chocolate
// Doom's and Crispy Doom's servers answer, the answer itself, and how one game waiting for
// players is chosen over another, so that every player who looks picks the same one.
//
// Everything here is pure: the sockets and the processes are in netplay.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedir/iwad.h"

namespace ravlo::gamedir {

// The port's own default UDP port, and the longest answer read.
inline constexpr int kDefaultNetPort = 2342;
inline constexpr std::size_t kMaxAnswerBytes = 1400;

// The two bytes of a query (NET_PACKET_TYPE_QUERY, big-endian).
std::string query_packet();

// A server's answer to a query, as far as the wrappers use it.
struct ServerAnswer {
  std::string version;      // "Chocolate Doom 3.0.0"
  int state = 0;            // 0 waiting for players, 1 starting, 2 in a game
  int players = 0;          // connected now
  int max_players = 0;      // at most
  int mode = 0;             // the port's game mode (shareware ... retail)
  int mission = 0;          // 0 DOOM, 1 DOOM II, 2 TNT, 3 Plutonia, more for other games
  std::string description;  // the server's name (-servername)
};
// The answer in `packet`; nothing when it is not a whole, well-formed answer.
std::optional<ServerAnswer> parse_answer(std::string_view packet);
// The packet a server sends (for the tests and the fuzz target).
std::string answer_packet(const ServerAnswer& answer);

// Whether a game of that answer can take one more player of `family`: waiting for
// players, with room, and of the same game family (DOOM or DOOM II and its two).
bool joinable(const ServerAnswer& answer, Family family);

// A game hosted through a wrapper names itself "Ravlo game for N players #TIME-RANDOM":
// the time it was hosted (milliseconds of the epoch) and a random number make it unique,
// and they order it among the games hosted at the same moment.
struct HostToken {
  int players = 0;
  std::uint64_t time_ms = 0;
  std::uint32_t random = 0;
};
std::string host_description(const HostToken& token);
std::optional<HostToken> token_of(std::string_view description);

// One server that answered: its IPv4 address and UDP port, and its answer.
struct FoundServer {
  std::uint32_t ip = 0;  // host order
  int port = kDefaultNetPort;
  ServerAnswer answer;
};
// "a.b.c.d", with ":PORT" when the port is not the default one: what -connect takes.
std::string address_text(std::uint32_t ip, int port);
std::string address_text(const FoundServer& server);

// Whether every player should rather be in `a`'s game than in `b`'s: the one with more
// players; among equals, a game not hosted through a wrapper (it never gives way), then
// the earlier token, then the lower address. The same for everyone who sees both.
bool better_game(const FoundServer& a, const FoundServer& b);
// The best joinable game of `found` for `family`, leaving out the one named `own` (a
// host's own description); nothing when none is joinable.
std::optional<FoundServer> best_game(const std::vector<FoundServer>& found, Family family,
                                     std::string_view own = {});

// The words of the port's command line that the host's game decides for everyone (map,
// skill, rules, a saved game to load), each with its values, in DOS spelling: what a
// joining player is told is not used.
std::vector<std::string> host_decided_words(const std::vector<std::string>& port_args);

// RAVLO_NET_HOST's value as the address -connect takes: a host name or an IPv4 address,
// with an optional ":PORT"; nothing when it is anything else (an option, blanks, ...).
std::optional<std::string> named_host(std::string_view value);

// The UDP port the port's arguments choose (-port N), else the default.
int net_port_of(const std::vector<std::string>& port_args);

}  // namespace ravlo::gamedir
