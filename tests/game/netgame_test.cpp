// The wire and the choices of the wrappers' network game: the ports' answers as they send
// them, damaged answers, the order every player picks a game by, and what is taken from
// the environment and the port's command line.
#include "tools/gamedir/netgame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace ravlo::gamedir {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// As Crispy Doom 5.12 answers while it waits for players of Freedoom: Phase 2 (protocol
// list after the description).
const std::string kCrispyAnswer(
    "\x00\x0e"
    "Crispy Doom 5.12.0\x00"
    "\x00\x01\x04\x02\x01"
    "crispyhost\x00"
    "\x01"
    "CHOCOLATE_DOOM_0\x00",
    50);

// After the two leading bytes and the version's closing zero come five single bytes, 00 01 04 02
// 01, read in this order: state, players, most players, mode, mission. The numbers expected below
// are these bytes.
TEST(NetGameAnswer, ThePortsAnswerIsRead) {
  const std::optional<ServerAnswer> answer = parse_answer(kCrispyAnswer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->version, "Crispy Doom 5.12.0");
  EXPECT_EQ(answer->state, 0);
  EXPECT_EQ(answer->players, 1);
  EXPECT_EQ(answer->max_players, 4);
  EXPECT_EQ(answer->mode, 2);
  EXPECT_EQ(answer->mission, 1);
  EXPECT_EQ(answer->description, "crispyhost");
  // The length is passed because the packet's first byte is zero: a string built from the bare
  // literal would end before it and be empty.
  EXPECT_EQ(query_packet(), std::string("\x00\x0d", 2));
}

TEST(NetGameAnswer, EveryCutOrForeignPacketIsNoAnswer) {
  // Cut anywhere before the description's end.
  const std::size_t whole = kCrispyAnswer.find("crispyhost") + 11;
  // The longest cut tried, 36 bytes, holds the whole description and lacks just its closing zero,
  // which is still no answer.
  for (std::size_t size = 0; size < whole; ++size) {
    EXPECT_FALSE(parse_answer(kCrispyAnswer.substr(0, size))) << size;
  }
  // With that zero, at 37 bytes, the packet is enough: the protocol list behind the description is
  // not needed.
  EXPECT_TRUE(parse_answer(kCrispyAnswer.substr(0, whole)));
  // The rest of the packet stays a well-formed answer, so the second byte alone, 0x0e for an
  // answer, must decide.
  std::string query = kCrispyAnswer;
  query[1] = 13;  // another player's query, not an answer
  EXPECT_FALSE(parse_answer(query));
  // Longer than kMaxAnswerBytes is refused, even though the packet begins with an answer that is
  // accepted by itself.
  EXPECT_FALSE(parse_answer(kCrispyAnswer + std::string(kMaxAnswerBytes, 'x')));
}

TEST(NetGameAnswer, WhatIsWrittenIsReadBack) {
  const ServerAnswer answer{"Chocolate Doom 3.0.0", 2, 3, 4, 3, 0, "it's a \"game\"\n$(x)"};
  // The quotes, the line break and the $(x) must come back byte for byte: neither side escapes or
  // strips a description, so code that shows or passes one on has to expect such text.
  const std::optional<ServerAnswer> read = parse_answer(answer_packet(answer));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->description, answer.description);
  EXPECT_EQ(std::tie(read->state, read->players, read->max_players, read->mode, read->mission),
            std::make_tuple(2, 3, 4, 3, 0));
}

// The description is the one text field a host fills in, so the token travels inside it. The time
// needs more than 32 bits, and the random number is the largest that 32 bits hold.
TEST(NetGameToken, AHostsNameCarriesItsPlayersAndMoment) {
  const HostToken token{3, 1712345678123ULL, 4294967295U};
  const std::string description = host_description(token);
  EXPECT_EQ(description, "Ravlo game for 3 players #1712345678123-4294967295");
  const std::optional<HostToken> read = token_of(description);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::tie(read->players, read->time_ms, read->random),
            std::tie(token.players, token.time_ms, token.random));
  // The text must match whole and in case: a missing number, a sign, trailing words or a random
  // number beyond 32 bits makes it an ordinary description, not a token.
  for (const char* other :
       {"", "Unnamed server", "Ravlo game for 2 players #", "Ravlo game for 2 players #1-",
        "Ravlo game for 2 players #-1", "Ravlo game for x players #1-2",
        "Ravlo game for 2 players #1-2 and more", "Ravlo game for 2 players #1-99999999999",
        "ravlo game for 2 players #1-2", "Ravlo game for 2 players #+1-2"}) {
    EXPECT_FALSE(token_of(other)) << other;
  }
}

// A game in state 0 with room for four; by default it is one that Family::kDoom2 may join and
// whose description holds no token.
ServerAnswer waiting(int players, int mission = 1, std::string description = "Unnamed server") {
  return ServerAnswer{"Chocolate Doom 3.0.0", 0, players, 4, 2, mission, std::move(description)};
}

TEST(NetGameChoice, OnlyAGameWaitingWithRoomOfTheSameFamilyIsJoined) {
  struct Case {
    ServerAnswer answer;
    Family family;
    bool joinable;
  };
  // Two of four places are taken in both, so only the state, 1 or 2, can be what refuses them.
  ServerAnswer started = waiting(2);
  started.state = 2;
  ServerAnswer launching = waiting(2);
  launching.state = 1;
  const Case cases[] = {
      {waiting(1), Family::kDoom2, true},     {waiting(3), Family::kDoom2, true},
      {waiting(4), Family::kDoom2, false},    {waiting(0), Family::kDoom2, false},
      {started, Family::kDoom2, false},       {launching, Family::kDoom2, false},
      {waiting(1, 0), Family::kDoom2, false}, {waiting(1, 0), Family::kDoom, true},
      {waiting(1, 2), Family::kDoom2, true},  {waiting(1, 3), Family::kDoom2, true},
      {waiting(1, 6), Family::kDoom2, false}, {waiting(1, 1), Family::kDoom, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinable(c.answer, c.family), c.joinable)
        << c.answer.players << " players, state " << c.answer.state << ", mission "
        << c.answer.mission;
  }
}

// The address is one number with its first part in the highest byte: 0x0a000009 is 10.0.0.9.
FoundServer server(std::uint32_t ip, ServerAnswer answer, int port = kDefaultNetPort) {
  return FoundServer{ip, port, std::move(answer)};
}

TEST(NetGameChoice, EveryoneOrdersTheGamesTheSameWay) {
  const std::string early = host_description({2, 1000, 7});
  const std::string early_low = host_description({2, 1000, 3});
  const std::string late = host_description({2, 2000, 1});
  // Best first.
  const std::vector<FoundServer> order = {
      server(0x0a000009, waiting(2, 1, late)),        // the most players
      server(0x0a000009, waiting(1)),                 // a game not hosted by a wrapper
      server(0x0a000005, waiting(1, 1, early_low)),   // the earliest host...
      server(0x0a000002, waiting(1, 1, early)),       // ... then the lower random number
      server(0x0a000001, waiting(1, 1, late)),        // later, whatever its address
      server(0x0a000001, waiting(1, 1, late), 2343),  // the same moment: by address
  };
  // Every pair is compared both ways and each game with itself, where the answer must be false. A
  // tie between two different games would leave the choice to the order in which answers arrive,
  // and players could part ways.
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t j = 0; j < order.size(); ++j) {
      EXPECT_EQ(better_game(order[i], order[j]), i < j) << i << " " << j;
    }
  }
  // Reversed, the best game stands last, so taking the first one found would fail.
  std::vector<FoundServer> shuffled(order.rbegin(), order.rend());
  EXPECT_EQ(address_text(*best_game(shuffled, Family::kDoom2)), "10.0.0.9");
  // A host leaves its own game out; games of the other family or not waiting never count.
  std::optional<FoundServer> best = best_game(shuffled, Family::kDoom2, late);
  ASSERT_TRUE(best);
  // Three entries carry the description in late, the two-player game among them. With those left
  // out, the game without a token is next in the order.
  EXPECT_EQ(best->answer.description, "Unnamed server");
  ServerAnswer started = waiting(1, 1, early);
  started.state = 2;
  // The first has mission 0, which is the other family's, and the second is in state 2, so nothing
  // is left to choose.
  EXPECT_FALSE(best_game({server(1, waiting(1, 0)), server(2, started)}, Family::kDoom2));
  EXPECT_FALSE(best_game({}, Family::kDoom));
}

// The default port is left off and any other follows a colon. 0xc0a80105 splits into c0, a8, 01
// and 05, which gives 192.168.1.5.
TEST(NetGameChoice, AddressesAreWrittenAsConnectTakesThem) {
  EXPECT_EQ(address_text(0x7f000001, kDefaultNetPort), "127.0.0.1");
  EXPECT_EQ(address_text(0xc0a80105, 2343), "192.168.1.5:2343");
  EXPECT_EQ(address_text(0xffffffff, 65535), "255.255.255.255:65535");
}

// Options are matched in any case and come out in capitals, in the order given, with their values
// untouched: "07" keeps its zero. The files, -turbo and -record are dropped together with their
// values.
TEST(NetGameCommandLine, TheHostDecidesTheMapSkillAndRules) {
  EXPECT_THAT(
      host_decided_words({"-iwad", "/g/doom2.wad", "-file", "a.wad", "-warp", "07", "-skill", "4",
                          "-FAST", "-turbo", "150", "-respawn", "-nomonsters", "-deathmatch",
                          "-altdeath", "-loadgame", "2", "-record", "R"}),
      ElementsAre("-WARP", "07", "-SKILL", "4", "-FAST", "-RESPAWN", "-NOMONSTERS", "-DEATHMATCH",
                  "-ALTDEATH", "-LOADGAME", "2"));
  // -warp takes one number or two, and an option at the very end is kept even without its value.
  EXPECT_THAT(host_decided_words({"-warp", "1", "3", "-skill"}),
              ElementsAre("-WARP", "1", "3", "-SKILL"));
  EXPECT_THAT(host_decided_words({"-iwad", "x", "-devparm", "-nosound"}), IsEmpty());
}

// A port that is missing or not a number falls back to the default instead of failing.
TEST(NetGameCommandLine, TheUdpPortIsTheFirstPortOption) {
  EXPECT_EQ(net_port_of({"-iwad", "x"}), kDefaultNetPort);
  EXPECT_EQ(net_port_of({"-port", "2400", "-port", "2500"}), 2400);
  EXPECT_EQ(net_port_of({"-port", "x"}), kDefaultNetPort);
  EXPECT_EQ(net_port_of({"-port"}), kDefaultNetPort);
}

TEST(NetGameCommandLine, ANamedHostIsAHostNameOrAddressAndAPort) {
  for (const char* good :
       {"192.168.1.5", "doom.example.net", "my-box:2343", "h:1", "10.0.0.1:65535"}) {
    // An accepted name comes back unchanged, port included.
    EXPECT_EQ(named_host(good), std::string(good)) << good;
  }
  // Ports 0 and 65536 lie just outside the range whose ends, 1 and 65535, are accepted above. A
  // leading dash is refused, as the word would read as an option, and so is a second colon.
  for (const char* bad :
       {"", "-file", "-connect", "a b", "x;rm -rf ~", "$(id)", "`id`", "h:0", "h:65536",
        "h:", ":2342", "h:x", "h:-1", ".", "..", "a\nb", "[::1]:2342", "h:2342:2342", "*"}) {
    EXPECT_FALSE(named_host(bad)) << bad;
  }
}

}  // namespace
}  // namespace ravlo::gamedir
