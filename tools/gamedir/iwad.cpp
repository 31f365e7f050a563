/*
 * Turns the bytes of a WAD into a verdict on which game they hold. Both readers check the header
 * first, then the directory entries, and give back either the lump names or a problem text.
 * identify tests those names against kRules from the top and returns a pointer into that static
 * table, so the pointer stays valid for the whole run. identify_file joins these steps for a path
 * on disk. Failures travel as strings in the results, so callers test the directory or the game
 * pointer before using it.
 */
#include "tools/gamedir/iwad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "tools/gamedir/text.h"

namespace ravlo::gamedir {
namespace {

using Names = std::span<const std::string_view>;

constexpr std::string_view kFreeDm[] = {"MAP01", "FREEDM"};
constexpr std::string_view kFreedoom2[] = {"MAP01", "FREEDOOM"};
constexpr std::string_view kFreedoom1[] = {"E1M1", "FREEDOOM"};
constexpr std::string_view kTnt[] = {"MAP01", "REDTNT2"};
constexpr std::string_view kPlutonia[] = {"MAP01", "CAMO1"};
// MAP01 alone also fits TNT, Plutonia and Freedoom, so a rule with this set must stand below the
// narrower MAP01 rules that share its `any`.
constexpr std::string_view kDoom2[] = {"MAP01"};
constexpr std::string_view kUltimate[] = {"E1M1", "E4M1"};
constexpr std::string_view kRegistered[] = {"E1M1", "E3M1"};
// Serves two rules: with kRerelease it names the re-release of DOOM, and with an empty `any` it is
// what remains once the E4M1 and E3M1 rules have failed.
constexpr std::string_view kShareware[] = {"E1M1"};
// Lumps only the 2024 re-release's altered copies carry.
constexpr std::string_view kRerelease[] = {"GAMECONF", "DMENUPIC"};

constexpr std::string_view kKeysFreeDm[] = {"freedm"};
constexpr std::string_view kKeysFreedoom2[] = {"freedoom2"};
constexpr std::string_view kKeysFreedoom1[] = {"freedoom1"};
constexpr std::string_view kKeysTnt[] = {"tnt"};
constexpr std::string_view kKeysPlutonia[] = {"plutonia"};
constexpr std::string_view kKeysDoom2[] = {"doom2"};
// The key "doom" is also in kKeysRegistered, so it does not fix the edition. The preferences
// decide: of the files found, The Ultimate DOOM (0) comes before the registered one (1) and the
// re-release (2).
constexpr std::string_view kKeysUltimate[] = {"doom", "ultimate", "doomu"};
constexpr std::string_view kKeysRegistered[] = {"doom", "registered"};
constexpr std::string_view kKeysShareware[] = {"shareware", "doom1"};

// The lumps that every game's data of DOOM and DOOM II holds: its palette, its light
// tables, its wall textures and its status bar. A PWAD of new levels lacks some of them;
// Heretic's and Hexen's data have no STBAR.
constexpr std::string_view kGameData[] = {"PLAYPAL", "COLORMAP", "PNAMES", "TEXTURE1", "STBAR"};

constexpr Family kD1 = Family::kDoom;
constexpr Family kD2 = Family::kDoom2;

// First match wins: the free games' own marker lumps before everything, the re-release's
// after them, the fuller edition before the smaller one, the Final DOOM episodes before
// DOOM II, whose MAP01 they all share.
// clang-format off
constexpr GameRule kRules[] = {
    // title                                   family all          any         keys             pref complevel rerelease
    {"FreeDM",                                 kD2, kFreeDm,     {},         kKeysFreeDm,     7,   2,  false},
    {"Freedoom: Phase 2",                      kD2, kFreedoom2,  {},         kKeysFreedoom2,  6,   2,  false},
    {"Freedoom: Phase 1",                      kD1, kFreedoom1,  {},         kKeysFreedoom1,  4,   3,  false},
    {"TNT: Evilution (re-release)",            kD2, kTnt,        kRerelease, kKeysTnt,        3,   4,  true},
    {"The Plutonia Experiment (re-release)",   kD2, kPlutonia,   kRerelease, kKeysPlutonia,   5,   4,  true},
    {"DOOM II (re-release)",                   kD2, kDoom2,      kRerelease, kKeysDoom2,      1,   2,  true},
    {"DOOM (re-release)",                      kD1, kShareware,  kRerelease, kKeysUltimate,   2,   3,  true},
    {"The Ultimate DOOM",                      kD1, kUltimate,   {},         kKeysUltimate,   0,   3,  false},
    {"DOOM (registered)",                      kD1, kRegistered, {},         kKeysRegistered, 1,   2,  false},
    {"DOOM (shareware)",                       kD1, kShareware,  {},         kKeysShareware,  3,   2,  false},
    {"TNT: Evilution",                         kD2, kTnt,        {},         kKeysTnt,        2,   4,  false},
    {"The Plutonia Experiment",                kD2, kPlutonia,   {},         kKeysPlutonia,   4,   4,  false},
    {"DOOM II",                                kD2, kDoom2,      {},         kKeysDoom2,      0,   2,  false},
};
// clang-format on

constexpr std::size_t kHeaderSize = 12;
// Shared by place_of_directory and too_short, so that a foreign file gets the same message
// whatever its length.
constexpr const char* kNotAWad = "not a WAD (it does not begin with IWAD or PWAD)";
// An entry is a 4-byte position, a 4-byte length and an 8-byte name.
constexpr std::size_t kEntrySize = 16;
// More lumps than any game's data holds (DOOM II has under 3,000): the directory of such a
// file is not read.
constexpr std::int64_t kMostLumps = 100000;

// Built byte by byte, so neither the host's byte order nor the alignment of `bytes` matters. 0C 00
// 00 00 gives 12; FF FF FF FF gives -1, which the callers refuse as negative.
std::int32_t little_endian(const unsigned char* bytes) {
  const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                              std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  return static_cast<std::int32_t>(value);
}

// Leaves `directory` empty, which is what callers test to see that the reading failed.
WadReading refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

// Where the directory is, or why it cannot be read: from the 12 bytes of the header.
struct DirectoryPlace {
  std::uint64_t offset = 0;
  std::uint64_t count = 0;
  // Affects only the wording of identify's refusal: a PWAD that holds a full game's lumps is still
  // identified.
  bool iwad = false;
  // Empty when the place passed the checks; otherwise `offset` and `count` must not be used.
  std::string problem;
};

// Needs 12 readable bytes at `header`; `size` is that of the whole WAD, against which the
// directory is checked.
DirectoryPlace place_of_directory(const unsigned char* header, std::uint64_t size) {
  DirectoryPlace place;
  const std::string_view magic(reinterpret_cast<const char*>(header), 4);
  if (magic != "IWAD" && magic != "PWAD") {
    place.problem = kNotAWad;
    return place;
  }
  place.iwad = magic == "IWAD";
  // Held in 64 bits, so that the comparisons and the casts below work on the exact signed values.
  const std::int64_t count = little_endian(header + 4);
  const std::int64_t offset = little_endian(header + 8);
  // With lumps, the directory must start at byte 12 or later, clear of the header. With none, an
  // offset from 0 up to the file's size passes.
  if (count < 0 || offset < 0 || (offset < static_cast<std::int64_t>(kHeaderSize) && count > 0) ||
      static_cast<std::uint64_t>(offset) > size) {
    place.problem = "its directory lies outside the file";
  } else if (count > kMostLumps) {
    place.problem =
        "its directory claims " + std::to_string(count) + " lumps, more than any game's";
  } else if (static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) * kEntrySize >
             size) {
    // Two lumps at offset 12 need 12 + 2 * 16 = 44 bytes. The count is at most 100000 by now, so
    // the product stays within 1,600,000 and the sum cannot wrap.
    place.problem = "truncated: its directory runs past the end of the file";
  }
  place.offset = static_cast<std::uint64_t>(offset);
  place.count = static_cast<std::uint64_t>(count);
  return place;
}

// `entries` must hold place.count * 16 bytes, while `size` is the whole file's, since lump
// positions count from its start.
WadReading read_entries(const DirectoryPlace& place, const unsigned char* entries,
                        std::uint64_t size) {
  WadDirectory directory;
  directory.iwad_header = place.iwad;
  directory.lumps.reserve(place.count);
  for (std::uint64_t i = 0; i < place.count; ++i) {
    const unsigned char* entry = entries + i * kEntrySize;
    const std::int64_t position = little_endian(entry);
    const std::int64_t length = little_endian(entry + 4);
    // A name of eight characters fills its field with no NUL after it, hence strnlen with a limit
    // of 8. Upper case matches the spelling in the rule tables.
    std::string name =
        upper(std::string_view(reinterpret_cast<const char*>(entry + 8),
                               strnlen(reinterpret_cast<const char*>(entry + 8), 8)));
    // One bad entry refuses the whole file. An empty lump may sit exactly at the end: position
    // equal to `size` with length 0 passes. The message counts lumps from 1.
    if (position < 0 || length < 0 ||
        static_cast<std::uint64_t>(position) + static_cast<std::uint64_t>(length) > size) {
      return refused("truncated: lump " + std::to_string(i + 1) + " lies outside the file");
    }
    directory.lumps.push_back(std::move(name));
  }
  return {std::move(directory), {}};
}

// The list must be sorted, or the binary search misses names that are there; identify sorts its
// copy for this.
bool holds(const std::vector<std::string>& sorted_lumps, std::string_view name) {
  return std::binary_search(sorted_lumps.begin(), sorted_lumps.end(), name);
}

// Reads exactly `length` bytes at `offset`, or says why not.
bool read_at(int fd, unsigned char* into, std::size_t length, std::uint64_t offset,
             std::string& problem) {
  // pread may return fewer bytes than asked, so the loop carries on from `done`. A length of 0, as
  // for an empty directory, succeeds without a read.
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    // A signal came before any byte was read: ask for the same piece again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    // The caller asks only for bytes within the size it was given, so an early end means that the
    // file is now shorter than that.
    if (got == 0) {
      problem = "truncated: it ended while being read";
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::string_view executable_of(Family family) {
  return family == Family::kDoom ? "DOOM.EXE" : "DOOM2.EXE";
}

std::string_view family_name(Family family) { return family == Family::kDoom ? "DOOM" : "DOOM II"; }

std::span<const GameRule> game_rules() { return kRules; }

std::vector<const GameRule*> preference_order(Family family) {
  std::vector<const GameRule*> order;
  for (const GameRule& rule : kRules) {
    if (rule.family == family) order.push_back(&rule);
  }
  // std::sort does not keep equal elements in order, so preferences must differ within a family;
  // the table gives kDoom 0 to 4 and kDoom2 0 to 7.
  std::sort(order.begin(), order.end(),
            [](const GameRule* a, const GameRule* b) { return a->preference < b->preference; });
  return order;
}

namespace {

// Why a file shorter than a header is no WAD: cut off, or not even begun as one.
WadReading too_short(std::string_view start) {
  // "IW" counts as cut off and "PK" as no WAD. An empty file is a prefix of both magics, so it is
  // reported as truncated.
  const std::string_view shown = start.substr(0, 4);
  if (std::string_view("IWAD").starts_with(shown) || std::string_view("PWAD").starts_with(shown)) {
    return refused("truncated: shorter than a WAD header");
  }
  return refused(kNotAWad);
}

}  // namespace

WadReading read_wad_directory(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Must come before place_of_directory, which reads all 12 header bytes unchecked.
  if (bytes.size() < kHeaderSize) return too_short(bytes);
  const DirectoryPlace place = place_of_directory(data, bytes.size());
  if (!place.problem.empty()) return refused(place.problem);
  return read_entries(place, data + place.offset, bytes.size());
}

WadReading read_wad_directory(int fd, std::uint64_t size) {
  unsigned char header[kHeaderSize];
  std::string problem;
  // A shorter file is read only as far as it goes, so that too_short can judge its first bytes
  // instead of read_at reporting an early end.
  const std::size_t start = size < kHeaderSize ? static_cast<std::size_t>(size) : kHeaderSize;
  if (!read_at(fd, header, start, 0, problem)) return refused(problem);
  if (start < kHeaderSize) return too_short({reinterpret_cast<const char*>(header), start});
  const DirectoryPlace place = place_of_directory(header, size);
  if (!place.problem.empty()) return refused(place.problem);
  // The checks in place_of_directory limit this to 1,600,000 bytes, whatever the header claims.
  std::vector<unsigned char> entries(place.count * kEntrySize);
  if (!read_at(fd, entries.data(), entries.size(), place.offset, problem)) return refused(problem);
  return read_entries(place, entries.data(), size);
}

Identity identify(const WadDirectory& directory) {
  // Sorted in a copy, as the directory keeps its lumps in file order.
  std::vector<std::string> lumps = directory.lumps;
  std::sort(lumps.begin(), lumps.end());
  // Comes before the rules, which would otherwise take a PWAD with a MAP01 of its own for DOOM II.
  // The message names the first lump missing in the order of kGameData.
  for (std::string_view needed : kGameData) {
    if (!holds(lumps, needed)) {
      return {nullptr, std::string(directory.iwad_header ? "an IWAD" : "a PWAD") +
                           " of no game of DOOM or DOOM II (it has no " + std::string(needed) +
                           " lump)"};
    }
  }
  for (const GameRule& rule : kRules) {
    const bool all = std::all_of(rule.all.begin(), rule.all.end(),
                                 [&](std::string_view name) { return holds(lumps, name); });
    // any_of gives false on an empty list, so an empty `any` needs its own test to mean no
    // condition.
    const bool any =
        rule.any.empty() || std::any_of(rule.any.begin(), rule.any.end(),
                                        [&](std::string_view name) { return holds(lumps, name); });
    // With MAP01, REDTNT2 and GAMECONF the three free-game rules fail and the TNT re-release
    // matches. Without GAMECONF and DMENUPIC the search runs on to the plain TNT rule.
    if (all && any) return {&rule, {}};
  }
  // Reached only without E1M1 and MAP01, since the shareware and DOOM II rules ask for nothing
  // more than one of these.
  return {nullptr, "game data without a level of DOOM or DOOM II (no E1M1 or MAP01 lump)"};
}

Identity identify_file(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
  // from becoming the controlling one. Both kinds are then refused as not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {nullptr, std::string("cannot be opened: ") + std::strerror(errno)};
  struct stat status {};
  Identity identity;
  // Asked of the open descriptor rather than the path, so type and size belong to the very file
  // that is read.
  if (::fstat(fd, &status) != 0) {
    identity.problem = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    identity.problem = "not a regular file";
  } else {
    const WadReading reading = read_wad_directory(fd, static_cast<std::uint64_t>(status.st_size));
    if (reading.directory) {
      identity = identify(*reading.directory);
    } else {
      identity.problem = reading.problem;
    }
  }
  ::close(fd);
  return identity;
}

}  // namespace ravlo::gamedir
