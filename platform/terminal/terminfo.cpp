#include "platform/terminal/terminfo.h"

#include "platform/signals/signals.h"

// term.h names every capability as a macro ("columns", "lines"): it comes after every
// header of ours, and only this unit sees it.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace ravlo::terminal {
namespace {

enum class Kind { kFlag, kNumber, kString };

// The capabilities kept, each with its place among terminfo's standard ones of its kind
// (an order fixed by the file format), or -1 for one of the extended capabilities, which an
// entry names itself.
struct Kept {
  std::string_view name;
  Kind kind;
  int index;
};
constexpr Kept kKeptCapabilities[] = {
    {"am", Kind::kFlag, 1},        {"xenl", Kind::kFlag, 4},      {"msgr", Kind::kFlag, 14},
    {"bce", Kind::kFlag, 28},      {"RGB", Kind::kFlag, -1},      {"Tc", Kind::kFlag, -1},
    {"gn", Kind::kFlag, 6},        {"hc", Kind::kFlag, 7},        {"cols", Kind::kNumber, 0},
    {"lines", Kind::kNumber, 2},   {"colors", Kind::kNumber, 13}, {"csr", Kind::kString, 3},
    {"clear", Kind::kString, 5},   {"hpa", Kind::kString, 8},     {"cup", Kind::kString, 10},
    {"civis", Kind::kString, 13},  {"cub1", Kind::kString, 14},   {"cnorm", Kind::kString, 16},
    {"cuf1", Kind::kString, 17},   {"smacs", Kind::kString, 25},  {"bold", Kind::kString, 27},
    {"smcup", Kind::kString, 28},  {"rev", Kind::kString, 34},    {"rmacs", Kind::kString, 38},
    {"sgr0", Kind::kString, 39},   {"rmcup", Kind::kString, 40},  {"rmir", Kind::kString, 42},
    {"rmkx", Kind::kString, 88},   {"smm", Kind::kString, 102},   {"cuf", Kind::kString, 112},
    {"vpa", Kind::kString, 127},   {"ind", Kind::kString, 129},   {"ri", Kind::kString, 130},
    {"acsc", Kind::kString, 146},  {"smam", Kind::kString, 151},  {"rmam", Kind::kString, 152},
    {"enacs", Kind::kString, 155}, {"op", Kind::kString, 297},    {"setf", Kind::kString, 302},
    {"setb", Kind::kString, 303},  {"setaf", Kind::kString, 359}, {"setab", Kind::kString, 360},
    {"el", Kind::kString, 6},      {"cr", Kind::kString, 2},
};
static_assert(std::size(kKeptCapabilities) == TerminalDescription::kKept);

// Where the extended ones stand among those kept: an entry names dozens of extended
// capabilities, and only these are looked for among them.
constexpr auto kKeptExtended = [] {
  std::array<std::size_t, 2> places{};
  std::size_t found = 0;
  for (std::size_t i = 0; i < std::size(kKeptCapabilities); ++i) {
    if (kKeptCapabilities[i].index < 0) places.at(found++) = i;
  }
  return places;
}();

// The system's own places for the database, searched after the user's.
constexpr const char* kSystemPlaces[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
// Larger than any entry the database's compiler writes.
constexpr std::size_t kLargestEntry = 1 << 16;

std::string without_padding(const char* value) {
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

// A bounds-checked reader of the entry's little-endian fields.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : bytes_(bytes) {}
  bool take(std::size_t count, std::string_view& out) {
    if (count > bytes_.size() - at_) return false;
    out = bytes_.substr(at_, count);
    at_ += count;
    return true;
  }
  bool number(int width, int& out) {
    std::string_view raw;
    if (!take(static_cast<std::size_t>(width), raw)) return false;
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(raw[i]);
    out = width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
    return true;
  }
  bool align() {  // sections start on an even byte
    if (at_ % 2 == 0) return true;
    std::string_view pad;
    return take(1, pad);
  }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The string at `offset` of `table`; false where the offset leads outside it.
bool string_at(std::string_view table, int offset, std::string_view& out) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return false;
  const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
  if (end == std::string_view::npos) return false;
  out = table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
  return true;
}

// One section of capabilities as the file holds it: flags, numbers and the offsets of the
// strings in its table.
struct Section {
  std::string_view flags;
  std::vector<int> numbers;
  std::vector<int> offsets;
};

bool read_section(Fields& in, int number_width, int flags, int numbers, int strings, Section& out) {
  if (flags < 0 || numbers < 0 || strings < 0) return false;
  if (!in.take(static_cast<std::size_t>(flags), out.flags) || !in.align()) return false;
  out.numbers.resize(static_cast<std::size_t>(numbers));
  for (int& value : out.numbers) {
    if (!in.number(number_width, value)) return false;
  }
  out.offsets.resize(static_cast<std::size_t>(strings));
  for (int& offset : out.offsets) {
    if (!in.number(2, offset)) return false;
  }
  return true;
}

void keep(TerminalDescription::Value& value, Kind kind, const Section& section,
          std::string_view table, std::size_t index) {
  if (kind == Kind::kFlag && index < section.flags.size()) {
    value.number = section.flags[index] == 1 ? 1 : 0;
  } else if (kind == Kind::kNumber && index < section.numbers.size()) {
    value.number = std::max(0, section.numbers[index]);
  } else if (kind == Kind::kString && index < section.offsets.size()) {
    std::string_view text;
    if (string_at(table, section.offsets[index], text))
      value.text = without_padding(std::string(text).c_str());
  }
}

}  // namespace

const TerminalDescription::Value& TerminalDescription::value(std::string_view name) const {
  for (std::size_t i = 0; i < kKept; ++i) {
    if (kKeptCapabilities[i].name == name) return values_[i];
  }
  throw std::logic_error("the terminal description keeps no capability " + std::string(name));
}

const std::string& TerminalDescription::string(std::string_view name) const {
  return value(name).text;
}

int TerminalDescription::number(std::string_view name) const { return value(name).number; }

bool TerminalDescription::flag(std::string_view name) const { return value(name).number > 0; }

std::optional<TerminalDescription> read_compiled_description(std::string_view bytes) {
  Fields in(bytes);
  int magic = 0, names = 0, flags = 0, numbers = 0, strings = 0, table_size = 0;
  for (int* field : {&magic, &names, &flags, &numbers, &strings, &table_size}) {
    if (!in.number(2, *field)) return std::nullopt;
  }
  // 0432: numbers of two bytes; 01036: of four, for values such as direct colour's count.
  const int number_width = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
  std::string_view skipped;
  Section standard;
  std::string_view table;
  if (number_width == 0 || names < 0 || table_size < 0 ||
      !in.take(static_cast<std::size_t>(names), skipped) ||
      !read_section(in, number_width, flags, numbers, strings, standard) ||
      !in.take(static_cast<std::size_t>(table_size), table)) {
    return std::nullopt;
  }
  TerminalDescription description;
  for (std::size_t i = 0; i < std::size(kKeptCapabilities); ++i) {
    if (kKeptCapabilities[i].index >= 0) {
      keep(description.values()[i], kKeptCapabilities[i].kind, standard, table,
           static_cast<std::size_t>(kKeptCapabilities[i].index));
    }
  }
  // The extended capabilities, where the entry has any: their values, then their names.
  if (!in.align() || in.at_end()) return description;
  int ext_flags = 0, ext_numbers = 0, ext_strings = 0, ext_items = 0, ext_table_size = 0;
  for (int* field : {&ext_flags, &ext_numbers, &ext_strings, &ext_items, &ext_table_size}) {
    if (!in.number(2, *field)) return std::nullopt;
  }
  // Every extended capability is named, after the offsets of the string values.
  Section extended;
  if (ext_items < 0 ||
      !read_section(in, number_width, ext_flags, ext_numbers, ext_strings, extended)) {
    return std::nullopt;
  }
  std::vector<int> name_offsets(static_cast<std::size_t>(ext_flags + ext_numbers + ext_strings));
  std::string_view ext_table;
  for (int& offset : name_offsets) {
    if (!in.number(2, offset)) return std::nullopt;
  }
  if (ext_table_size < 0 || !in.take(static_cast<std::size_t>(ext_table_size), ext_table)) {
    return std::nullopt;
  }
  // The names follow the values that are there, each value ended by its NUL.
  std::size_t names_start = 0;
  for (const int offset : extended.offsets) {
    std::string_view text;
    if (offset >= 0 && string_at(ext_table, offset, text)) names_start += text.size() + 1;
  }
  if (names_start > ext_table.size()) return std::nullopt;
  const std::string_view name_table = ext_table.substr(names_start);
  for (std::size_t n = 0; n < name_offsets.size(); ++n) {
    std::string_view name;
    if (!string_at(name_table, name_offsets[n], name)) return std::nullopt;
    const auto flags_count = static_cast<std::size_t>(ext_flags);
    const auto numbers_count = static_cast<std::size_t>(ext_numbers);
    const Kind kind = n < flags_count                   ? Kind::kFlag
                      : n < flags_count + numbers_count ? Kind::kNumber
                                                        : Kind::kString;
    const std::size_t index = kind == Kind::kFlag     ? n
                              : kind == Kind::kNumber ? n - flags_count
                                                      : n - flags_count - numbers_count;
    for (const std::size_t i : kKeptExtended) {
      if (kKeptCapabilities[i].name == name && kKeptCapabilities[i].kind == kind) {
        keep(description.values()[i], kind, extended, ext_table, index);
      }
    }
  }
  return description;
}

std::optional<std::string> find_compiled_description(std::string_view type) {
  // A name that could lead out of the database's directories is the library's to refuse.
  if (type.empty() || type.size() > 255 || type.find('/') != std::string_view::npos ||
      type == "." || type == "..") {
    return std::nullopt;
  }
  // The library ignores the user's variables in a program with other rights than its user's.
  if (getuid() != geteuid() || getgid() != getegid()) return std::nullopt;
  std::vector<std::string> places;
  if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
    places.emplace_back(own);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    places.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr && *list != '\0') {
    std::string_view rest = list;
    while (true) {
      const std::size_t colon = rest.find(':');
      const std::string_view place = rest.substr(0, colon);
      // An empty item stands for the library's own default place, which only it knows
      // (a distribution may have moved it): such a list is the library's to search.
      if (place.empty()) return std::nullopt;
      places.emplace_back(place);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  places.insert(places.end(), std::begin(kSystemPlaces), std::end(kSystemPlaces));
  for (const std::string& place : places) {
    std::string path = place + '/' + type[0] + '/' + std::string(type);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
      if (S_ISREG(status.st_mode)) return path;
      return std::nullopt;
    }
    // A place that is a file is a hashed database, which only the library reads.
    if (errno == ENOTDIR) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<TerminalDescription> library_description(const char* type, int& error) {
  // LINES and COLUMNS describe some other moment's terminal, and absurd values there once
  // made the terminal library allocate without bound.
  use_env(FALSE);
  error = 0;
  const bool loaded = setupterm(type, STDOUT_FILENO, &error) == OK;
  if (!loaded) {
    // A refused entry (a generic type, a printing terminal) may have been loaded all the same.
    if (TERMINAL* refused = set_curterm(nullptr)) del_curterm(refused);
    return std::nullopt;
  }
  TerminalDescription description;
  for (std::size_t i = 0; i < std::size(kKeptCapabilities); ++i) {
    const std::string name(kKeptCapabilities[i].name);
    char* capname = const_cast<char*>(name.c_str());
    TerminalDescription::Value& value = description.values()[i];
    if (kKeptCapabilities[i].kind == Kind::kFlag) {
      value.number = tigetflag(capname) > 0 ? 1 : 0;
    } else if (kKeptCapabilities[i].kind == Kind::kNumber) {
      value.number = std::max(0, tigetnum(capname));
    } else if (const char* text = tigetstr(capname);
               text != nullptr && text != reinterpret_cast<const char*>(-1)) {
      value.text = without_padding(text);
    }
  }
  if (TERMINAL* loaded = set_curterm(nullptr)) del_curterm(loaded);
  return description;
}

namespace {

std::optional<TerminalDescription> read_description_file(const std::string& path) {
  // The search found a regular file there. Anything put in its place since (a FIFO, which
  // O_NONBLOCK keeps from holding up the open, a directory, a device) reads as no entry.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  const bool whole =
      signals::read_up_to(fd, kLargestEntry + 1, bytes) == 0 && bytes.size() <= kLargestEntry;
  ::close(fd);
  return whole ? read_compiled_description(bytes) : std::nullopt;
}

}  // namespace

TerminalDescription load_terminal_description(const char* type) {
  if (type == nullptr) type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    throw std::runtime_error("TERM is not set; Ravlo needs to know the terminal's type");
  }
  // The entry is read directly where it lies where the library would find it; anything
  // else (not found, a hashed database, an entry this reader does not take) is the library's.
  std::optional<TerminalDescription> description;
  if (const std::optional<std::string> path = find_compiled_description(type)) {
    description = read_description_file(*path);
    // The library refuses a generic type and a printing terminal, each in its own words.
    if (description && (description->flag("gn") || description->flag("hc"))) description.reset();
  }
  if (!description) {
    int error = 0;
    description = library_description(type, error);
    if (!description) {
      if (error < 0) throw std::runtime_error("the terminfo database cannot be found");
      throw std::runtime_error(std::string("unknown terminal type: ") + type);
    }
  }
  if (description->string("cup").empty()) {
    throw std::runtime_error(std::string("the terminal type ") + type +
                             " cannot place the cursor; Ravlo needs one that can");
  }
  return *std::move(description);
}

std::string interpret_capability(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* text = tiparm(format.c_str(), first, second);
  return text != nullptr ? text : std::string();
}

std::string fill_capability(const std::string& format, int first, int second) {
  return ParameterString(format).fill(first, second);
}

ParameterString::ParameterString(std::string format) : format_(std::move(format)) {
  // Text, "%i" before any parameter, and "%p1%d" or "%p2%d"; anything else, or more of it
  // than the pieces hold, is left to the interpreter.
  if (format_.size() > 0xFF) return;
  const std::string_view text = format_;
  std::array<Piece, kMostPieces> pieces{};
  int count = 0;
  std::size_t start = 0;
  bool one_based = false;
  bool any_parameter = false;
  const auto close = [&](std::size_t end, int parameter) {
    if (count == kMostPieces) return false;
    pieces[static_cast<std::size_t>(count++)] =
        Piece{static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(end - start),
              static_cast<std::uint8_t>(parameter)};
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("%i") && !one_based && !any_parameter) {
      if (!close(i, 0)) return;
      one_based = true;
      i += 2;
    } else if (rest.starts_with("%p1%d") || rest.starts_with("%p2%d")) {
      if (!close(i, rest[2] - '0')) return;
      any_parameter = true;
      i += 5;
    } else {
      return;
    }
    start = i;
  }
  if (!close(text.size(), 0)) return;
  piece_ = pieces;
  pieces_ = count;
  one_based_ = one_based;
}

std::string ParameterString::fill(int first, int second) const {
  if (pieces_ == 0) return interpret_capability(format_, first, second);
  const int values[] = {first + (one_based_ ? 1 : 0), second + (one_based_ ? 1 : 0)};
  std::string text;
  for (int i = 0; i < pieces_; ++i) {
    const Piece& piece = piece_[static_cast<std::size_t>(i)];
    text.append(format_, piece.start, piece.length);
    if (piece.parameter != 0) {
      char digits[12];
      const auto end =
          std::to_chars(digits, digits + sizeof digits, values[piece.parameter - 1]).ptr;
      text.append(digits, end);
    }
  }
  return text;
}

}  // namespace ravlo::terminal
