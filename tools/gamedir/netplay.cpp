#include "tools/gamedir/netplay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedir/netgame.h"
#include "tools/gamedir/text.h"

namespace ravlo::gamedir {
namespace {

// How long a look for a game lasts when none answers, how often it asks, and how long it
// waits for more answers once one game has answered (so that all pick the best of them).
constexpr int kSearchMs = 1000;
constexpr int kAskEveryMs = 200;
constexpr int kMoreAnswersMs = 100;
constexpr int kReadSliceMs = 10;
// How long a named host is asked before the port is left to connect to it by itself.
constexpr int kNamedHostMs = 2000;
// A host looks again this often while its game waits for players, in case another player
// hosted at the same moment on another machine.
constexpr int kWatchEveryMs = 500;
// At most this long for the other Ravlo on this machine that is starting a game to have it
// answer, for the port's own server to answer once started, and for a game that holds the
// UDP port on this machine to answer (a loaded machine can take seconds to open its window).
constexpr int kMachineLockMs = 20000;
constexpr int kServerUpMs = 20000;
constexpr int kHeldGameMs = 20000;
// How often a wait for the game that holds the UDP port sees whether it still does.
constexpr int kHeldEveryMs = 250;
// How long a host that gives way waits for its port to end before it kills it.
constexpr int kGiveWayMs = 1000;

std::int64_t now_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Sleeps `ms`, or less when a signal comes, which the caller sees to.
void pause_ms(int ms) { ::poll(nullptr, 0, ms); }

std::uint64_t epoch_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

class Say {
 public:
  explicit Say(std::string name) : name_(std::move(name)) {}
  void operator()(const std::string& text) const {
    std::cerr << name_ << ": " << text << std::endl;
  }

 private:
  std::string name_;
};

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The argument vector execv takes for `command`, which must outlive it.
std::vector<char*> argv_of(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// One UDP socket that asks servers and reads their answers. Every answer is data: only a
// whole, well-formed answer is kept, with the address it came from.
class Asker {
 public:
  Asker() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    if (fd_.get() < 0) return;
    const int on = 1;
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  }
  bool ready() const { return fd_.get() >= 0; }

  // The local network's broadcast address and this machine, as the ports look on a LAN.
  void ask_local_network(int port) {
    ask(INADDR_BROADCAST, port);
    ask(INADDR_LOOPBACK, port);
  }
  void ask(std::uint32_t ip, int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(ip);
    const std::string query = query_packet();
    // A network that cannot be reached (no route for broadcasts) only means no answer.
    ::sendto(fd_.get(), query.data(), query.size(), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // Reads answers until `deadline` (monotonic ms), those already there even when it has
  // passed, or until a signal comes, which the caller sees to.
  void read_until(std::int64_t deadline, std::vector<FoundServer>& found) {
    while (ready()) {
      const std::int64_t left = std::max<std::int64_t>(0, deadline - now_ms());
      pollfd wanted{fd_.get(), POLLIN, 0};
      const int events = ::poll(&wanted, 1, static_cast<int>(left));
      if (events < 0 && errno == EINTR) return;
      if (events <= 0) {
        if (left == 0) return;
        continue;
      }
      char buffer[kMaxAnswerBytes + 1];
      sockaddr_in from{};
      socklen_t from_size = sizeof from;
      const ssize_t got = ::recvfrom(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &from_size);
      if (got <= 0 || from.sin_family != AF_INET) continue;
      std::optional<ServerAnswer> answer =
          parse_answer(std::string_view(buffer, static_cast<std::size_t>(got)));
      if (!answer) continue;
      add(found, FoundServer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), *answer});
    }
  }

 private:
  // A server that answered twice (to the broadcast and on this machine) is kept once: a
  // wrapper's game by its unique name, another by its address; the latest answer counts.
  static void add(std::vector<FoundServer>& found, FoundServer server) {
    const bool named = token_of(server.answer.description).has_value();
    for (FoundServer& known : found) {
      const bool same = named ? known.answer.description == server.answer.description
                              : known.ip == server.ip && known.port == server.port;
      if (same) {
        known.answer = server.answer;
        return;
      }
    }
    if (found.size() < 64) found.push_back(std::move(server));
  }

  Descriptor fd_;
};

// The games answering on the local network within `ms`; once one of `family` that can be
// joined has answered, only a little longer. `enough` is asked as the answers come whether
// to stop at once.
template <typename Enough>
std::vector<FoundServer> look_for_games(int port, Family family, int ms, Enough enough) {
  std::vector<FoundServer> found;
  Asker asker;
  if (!asker.ready()) return found;
  const std::int64_t end = now_ms() + ms;
  std::int64_t stop = end;
  std::int64_t next_ask = 0;
  while (now_ms() < stop && !enough()) {
    if (now_ms() >= next_ask) {
      asker.ask_local_network(port);
      next_ask = now_ms() + kAskEveryMs;
    }
    asker.read_until(std::min({stop, next_ask, now_ms() + kReadSliceMs}), found);
    if (stop == end && best_game(found, family)) stop = std::min(end, now_ms() + kMoreAnswersMs);
  }
  return found;
}

std::vector<FoundServer> look_for_games(int port, Family family, int ms) {
  return look_for_games(port, family, ms, [] { return false; });
}

// Whether a socket of this machine (of this network namespace) holds UDP `port` for itself,
// as the ports' servers do: then no second server can have it. One that shares its port
// (SO_REUSEADDR) leaves room for another that shares it too, and does not count.
bool held_here(int port) {
  const Descriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (probe.get() < 0) return false;
  const int on = 1;
  ::setsockopt(probe.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  return ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         errno == EADDRINUSE;
}

// Only one Ravlo of this machine (of this network namespace) looks for a game and starts
// hosting at a time: the next one looks once the first one's game answers, and joins it.
// The lock is a name in the abstract socket namespace, which the system frees when its
// holder ends, however it ends.
class MachineLock {
 public:
  // False while another holds it; true when taken, or when there is none to be had.
  bool take(int port) {
    fd_.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd_.get() < 0) return true;
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    const std::string text = "ravlo-gamedir net game " + std::to_string(port);
    std::memcpy(name.sun_path + 1, text.data(), text.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
    if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&name), size) == 0) return true;
    const bool held = errno == EADDRINUSE;
    fd_.reset();
    return !held;
  }
  void release() { fd_.reset(); }

 private:
  Descriptor fd_;
};

// Signals that end the wrapper are passed on to the port, which decides; the wrapper then
// ends with it. The terminal's own interrupt reaches the port directly.
volatile std::sig_atomic_t pending_signal = 0;
extern "C" void note_signal(int number) { pending_signal = number; }

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts `command`; the wrapper's own signals are its until then, and the port gets
  // those the wrapper was started with (an interrupt ignored under nohup stays ignored).
  bool start(const std::vector<std::string>& command) {
    // Made before the fork, so that the child does no more than restore and exec.
    const std::vector<char*> argv = argv_of(command);
    constexpr int kPassed[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    struct sigaction inherited[std::size(kPassed)]{};
    struct sigaction passing {};
    passing.sa_handler = note_signal;
    sigemptyset(&passing.sa_mask);
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    for (std::size_t i = 0; i < std::size(kPassed); ++i) {
      // The terminal's interrupt and quit reach the port directly, with the whole
      // foreground group; an end asked of the wrapper is passed on to it.
      const bool from_terminal = kPassed[i] == SIGINT || kPassed[i] == SIGQUIT;
      ::sigaction(kPassed[i], from_terminal ? &ignoring : &passing, &inherited[i]);
    }
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      for (std::size_t i = 0; i < std::size(kPassed); ++i) {
        ::sigaction(kPassed[i], &inherited[i], nullptr);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return true;
  }

  // Whether it has ended (wait() then gives its status at once); passes on a pending signal.
  bool ended() {
    if (status_) return true;
    if (const int number = pending_signal) {
      pending_signal = 0;
      ::kill(pid_, number);
    }
    int raw = 0;
    const pid_t got = ::waitpid(pid_, &raw, WNOHANG);
    if (got == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return true;
    }
    return false;
  }
  int wait() {
    while (!ended()) {
      pause_ms(50);
    }
    return *status_;
  }
  // Ends it: asked first, then killed.
  void end() {
    if (ended()) return;
    ::kill(pid_, SIGTERM);
    const std::int64_t deadline = now_ms() + kGiveWayMs;
    while (!ended() && now_ms() < deadline) {
      pause_ms(20);
    }
    if (!ended()) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class NetGame {
 public:
  explicit NetGame(const NetGameRequest& request)
      : request_(request),
        say_(request.name),
        args_(request.command.begin() + 1, request.command.end()),
        port_(net_port_of(args_)) {}

  int run() {
    const std::string named = variable("RAVLO_NET_HOST");
    if (!named.empty()) return join_named(named);
    return join_or_host();
  }

 private:
  std::string game_name() const { return request_.family == Family::kDoom ? "DOOM" : "DOOM II"; }

  // Starts the port to join the game at `address`; returns only when it cannot start.
  int join(const std::string& address, const std::optional<ServerAnswer>& answer) {
    say_("joined the game of " + address);
    if (answer) {
      if (const std::optional<HostToken> token = token_of(answer->description);
          token && token->players != request_.players) {
        say_("that game is for " + std::to_string(token->players) + " players, as its host chose");
      }
    }
    const std::vector<std::string> own = host_decided_words(args_);
    if (!own.empty()) {
      say_("the host's map, skill and rules are played: " + joined(own) +
           " given here are not used");
    }
    std::vector<std::string> command = request_.command;
    command.insert(command.end(), {"-connect", address});
    const std::vector<char*> argv = argv_of(command);
    ::execv(argv[0], argv.data());
    say_("cannot start " + command[0] + ": " + std::strerror(errno));
    return 127;
  }

  int join_named(const std::string& value) {
    const std::optional<std::string> host = named_host(value);
    if (!host) {
      say_(
          "RAVLO_NET_HOST is not a host name or IPv4 address with an optional :PORT, so no "
          "game is joined; the game is not started.");
      wait_for_enter();
      return 1;
    }
    std::string name = *host;
    int port = kDefaultNetPort;
    if (const std::size_t colon = host->rfind(':'); colon != std::string::npos) {
      name = host->substr(0, colon);
      port = std::stoi(host->substr(colon + 1));
    }
    say_("asking " + *host + " for its game...");
    std::optional<ServerAnswer> answer = ask_named(name, port);
    if (!answer) {
      say_(*host + " does not answer yet; connecting to it all the same");
    } else if (!joinable(*answer, request_.family)) {
      say_("the game at " + *host + " is not waiting for players of " + game_name() +
           "; connecting to it all the same");
    }
    return join(*host, answer);
  }

  // The answer of the server at `name`:`port`, asked for at most kNamedHostMs.
  std::optional<ServerAnswer> ask_named(const std::string& name, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
      return std::nullopt;
    }
    const std::uint32_t ip =
        ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    Asker asker;
    std::vector<FoundServer> found;
    const std::int64_t end = now_ms() + kNamedHostMs;
    while (asker.ready() && now_ms() < end) {
      asker.ask(ip, port);
      asker.read_until(std::min(end, now_ms() + kAskEveryMs), found);
      for (const FoundServer& server : found) {
        if (server.ip == ip && server.port == port) return server.answer;
      }
    }
    return std::nullopt;
  }

  int join_or_host() {
    MachineLock lock;
    const std::int64_t lock_end = now_ms() + kMachineLockMs;
    bool told = false;
    while (!lock.take(port_) && now_ms() < lock_end) {
      if (!told) say_("another Ravlo on this machine is starting a network game; waiting for it");
      told = true;
      pause_ms(50);
    }
    say_("looking on the local network for a game of " + game_name() +
         " waiting for players (at most " + std::to_string(kSearchMs / 1000) + " second)");
    const std::vector<FoundServer> found = look_for_games(port_, request_.family, kSearchMs);
    if (const std::optional<FoundServer> best = best_game(found, request_.family)) {
      lock.release();
      return join(address_text(*best), best->answer);
    }
    // A port on this machine holds the UDP port, so a second could not host: that game is
    // starting (it answers once its port has opened its window) or ending.
    if (held_here(port_)) {
      const HeldGame held = wait_for_held_game();
      switch (held.outcome) {
        case HeldGame::kJoinable:
          lock.release();
          return join(address_text(*held.game), held.game->answer);
        case HeldGame::kSilent:
          return join_silent_holder();
        case HeldGame::kCannotTake:
          say_("the game that holds UDP port " + std::to_string(port_) +
               " on this machine cannot take another player (it has begun, is full or is of "
               "another game), and no second game can be hosted here; the game is not started.");
          wait_for_enter();
          return 1;
        case HeldGame::kGone:
          break;
      }
    }
    return host(lock);
  }

  // What became of the game that holds the UDP port on this machine while it was waited
  // for: it answered and can be joined (the best game found then), it answered as a game
  // that cannot take this player, it gave the port up, or it did not answer at all.
  struct HeldGame {
    enum Outcome { kJoinable, kCannotTake, kGone, kSilent } outcome = kSilent;
    std::optional<FoundServer> game;
  };

  HeldGame wait_for_held_game() {
    // The holder is asked on a socket of its own, so that its answer is told apart from
    // those of the network's games.
    Asker holder;
    std::vector<FoundServer> heard;
    HeldGame held;
    std::int64_t next_check = 0;
    int checks = 0;
    const auto settled = [&] {
      if (now_ms() < next_check) return false;
      next_check = now_ms() + kHeldEveryMs;
      holder.read_until(0, heard);
      for (const FoundServer& server : heard) {
        // A game waiting with no player yet is its host's port still connecting to itself.
        const bool starting = server.answer.state == 0 && server.answer.players == 0;
        if (server.port == port_ && !starting && !joinable(server.answer, request_.family)) {
          held.outcome = HeldGame::kCannotTake;
          return true;
        }
      }
      if (!held_here(port_)) {
        held.outcome = HeldGame::kGone;
        return true;
      }
      // The player is told once the holder has had time to answer.
      if (++checks == 2) {
        say_("a game on this machine holds UDP port " + std::to_string(port_) +
             " and is not ready for players yet; waiting for it (at most " +
             std::to_string(kHeldGameMs / 1000) + " seconds)");
      }
      holder.ask(INADDR_LOOPBACK, port_);
      return false;
    };
    const std::vector<FoundServer> found =
        look_for_games(port_, request_.family, kHeldGameMs, settled);
    if ((held.game = best_game(found, request_.family))) held.outcome = HeldGame::kJoinable;
    return held;
  }

  // The game that holds the UDP port here has not answered in time: the port's own
  // connection to it tries on, and says why when it fails.
  int join_silent_holder() {
    const std::string address = address_text(INADDR_LOOPBACK, port_);
    say_("the game at " + address + " has not answered in " + std::to_string(kHeldGameMs / 1000) +
         " seconds; connecting to it all the same");
    return join(address, std::nullopt);
  }

  int host(MachineLock& lock) {
    const HostToken token{request_.players, epoch_ms(), std::random_device{}()};
    const std::string description = host_description(token);
    say_("hosting a game for " + std::to_string(request_.players) + " players; waiting for them");
    std::vector<std::string> command = request_.command;
    command.insert(command.end(), {"-privateserver", "-nodes", std::to_string(request_.players),
                                   "-servername", description});
    Child child;
    if (!child.start(command)) {
      say_("cannot start " + command[0] + ": " + std::strerror(errno));
      return 127;
    }
    bool answered = wait_until_up(child, description);
    lock.release();
    if (!child.ended()) {
      if (const std::optional<int> joined = watch(child, description, answered)) return *joined;
    }
    // A port whose server never answered and that failed could not host.
    const int status = child.wait();
    return !answered && status != 0 ? join_after_failure(status) : status;
  }

  // Waits until the port's own server answers on this machine, or the port ends, or a
  // slow start has taken too long (its game is then watched all the same).
  bool wait_until_up(Child& child, const std::string& description) {
    Asker asker;
    std::vector<FoundServer> found;
    const std::int64_t end = now_ms() + kServerUpMs;
    while (asker.ready() && !child.ended() && now_ms() < end) {
      asker.ask(INADDR_LOOPBACK, port_);
      asker.read_until(now_ms() + 100, found);
      for (const FoundServer& server : found) {
        if (server.answer.description == description) return true;
      }
    }
    return false;
  }

  // A port that could not host (another server has its UDP port, on this machine) joins
  // the game there, if it waits for players, once it answers.
  int join_after_failure(int status) {
    std::optional<FoundServer> best =
        best_game(look_for_games(port_, request_.family, kSearchMs), request_.family);
    if (!best && held_here(port_)) {
      const HeldGame held = wait_for_held_game();
      if (held.outcome == HeldGame::kSilent) return join_silent_holder();
      best = held.game;
    }
    if (!best) return status;
    say_("the port could not host: a game waiting for players already holds UDP port " +
         std::to_string(port_));
    return join(address_text(*best), best->answer);
  }

  // While the game waits for its players: a game that every player would rather be in
  // (another host of the same moment, earlier) makes this one give way and join it, as
  // long as nobody has joined this one. The game that never gives way is found by all.
  // Returns what joining returned when it gave way, nothing when the port ended or its
  // game began; `answered` is set once the port's server has answered.
  std::optional<int> watch(Child& child, const std::string& description, bool& answered) {
    Asker asker;
    while (asker.ready() && !child.ended()) {
      std::vector<FoundServer> found;
      asker.ask_local_network(port_);
      asker.read_until(now_ms() + kWatchEveryMs, found);
      const FoundServer* own = nullptr;
      for (const FoundServer& server : found) {
        if (server.answer.description == description) own = &server;
      }
      if (own == nullptr) continue;  // its answer was lost, or it is slow to start: ask again
      answered = true;
      if (own->answer.state != 0) break;  // the game has started
      if (own->answer.players > 1) continue;
      const std::optional<FoundServer> other = best_game(found, request_.family, description);
      if (other && better_game(*other, *own)) {
        say_("another player hosted a game at the same moment, at " + address_text(*other) +
             "; this one gives way");
        child.end();
        return join(address_text(*other), other->answer);
      }
    }
    return std::nullopt;
  }

  static void wait_for_enter() {
    std::cerr << "Press Enter to go back to Ravlo." << std::endl;
    const int tty = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (tty < 0) return;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n' && c != '\r') {
    }
    ::close(tty);
  }

  const NetGameRequest& request_;
  Say say_;
  std::vector<std::string> args_;
  int port_;
};

}  // namespace

std::string own_program_path() {
  char path[4096];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path || path[0] != '/') return "";
  const std::string text(path, static_cast<std::size_t>(size));
  if (text.find('\n') != std::string::npos || text.ends_with(" (deleted)")) return "";
  return text;
}

int play_net_game(const NetGameRequest& request) {
  if (request.command.empty()) return 2;
  return NetGame(request).run();
}

int net_game_main(const std::vector<std::string>& args) {
  NetGameRequest request;
  bool game = false;
  std::size_t i = 0;
  for (; i + 1 < args.size() && args[i] != "--"; i += 2) {
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--name" && !value.empty()) {
      request.name = value;
    } else if (option == "--game" && (value == "doom" || value == "doom2")) {
      request.family = value == "doom" ? Family::kDoom : Family::kDoom2;
      game = true;
    } else if (option == "--players" && value.size() == 1 && value[0] >= '2' && value[0] <= '8') {
      request.players = value[0] - '0';
    } else {
      break;
    }
  }
  if (request.name.empty() || !game || i + 1 >= args.size() || args[i] != "--") {
    std::cerr << "ravlo-gamedir: --net-game takes --name EXE --game doom|doom2 --players N -- "
                 "PORT ARGS... (the wrappers run it)\n";
    return 2;
  }
  request.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i + 1), args.end());
  return play_net_game(request);
}

}  // namespace ravlo::gamedir
