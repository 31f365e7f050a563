#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/signals/signals.h"

namespace ravlo::terminal {
namespace {

using Kind = TerminalDescription::Kind;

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

// The system's own places for the database, searched after the user's; the first is the
// one an empty item of TERMINFO_DIRS stands for, as the terminal library takes it.
constexpr const char* kSystemPlaces[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
// Larger than any entry the database's compiler writes.
constexpr std::size_t kLargestEntry = 1 << 16;

// The capabilities Ravlo fills in, with the count of numbers each is given.
struct Filled {
  std::string_view name;
  int parameters;
};
constexpr Filled kFilledCapabilities[] = {
    {"cup", 2},   {"csr", 2},   {"hpa", 1},  {"vpa", 1},  {"cuf", 1},
    {"setaf", 1}, {"setab", 1}, {"setf", 1}, {"setb", 1},
};

// Terminals whose entry a host often lacks (a newer terminal, reached over SSH) and that are
// close enough to xterm to be drawn with its entry, each with the Debian package that holds
// its real entry (empty: none does). A type is of a family when it is the family's name or
// starts with it and a '-'; the first that matches counts.
struct Family {
  std::string_view name;
  std::string_view package;
};
constexpr Family kXtermFamilies[] = {
    {"xterm-kitty", "kitty-terminfo"},
    {"xterm-ghostty", ""},
    {"ghostty", ""},
    {"alacritty", "ncurses-term"},
    {"foot", "foot-terminfo"},
    {"wezterm", ""},
    {"contour", ""},
    {"rio", ""},
    {"vte", "ncurses-term"},
    {"gnome", "ncurses-term"},
    {"konsole", "ncurses-term"},
    {"iTerm2.app", "ncurses-term"},
    {"iterm2", "ncurses-term"},
    {"mintty", "ncurses-term"},
    {"xterm", "ncurses-term"},
};
// The entries that stand in for them, the closest first.
constexpr std::string_view kStandIns[] = {"xterm-256color", "xterm"};

// `value` without its padding delays ("$<5>").
std::string without_padding(std::string_view value) {
  std::string text;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value.substr(at, 2) == "$<") {
      const std::size_t close = value.find('>', at);
      if (close != std::string_view::npos) {
        at = close;
        continue;
      }
    }
    text += value[at];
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
    if (string_at(table, section.offsets[index], text)) value.text = without_padding(text);
  }
}

}  // namespace

const TerminalDescription::Value& TerminalDescription::value(std::string_view name) const {
  for (std::size_t i = 0; i < kKept; ++i) {
    if (kKeptCapabilities[i].name == name) return values_[i];
  }
  throw std::logic_error("the terminal description keeps no capability " + std::string(name));
}

std::string_view TerminalDescription::kept_name(std::size_t index) {
  return std::data(kKeptCapabilities)[std::min(index, kKept - 1)].name;
}

TerminalDescription::Kind TerminalDescription::kept_kind(std::size_t index) {
  return std::data(kKeptCapabilities)[std::min(index, kKept - 1)].kind;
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

namespace {

// A byte of an entry in a message: printable ASCII as it is, any other as \xNN.
std::string shown_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, c);
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  return escaped;
}

// The places searched, in order. The user's variables count only where the program runs
// with its user's own rights, as the terminal library has it: secure_getenv gives nothing
// in a set-user-ID or set-group-ID program.
std::vector<std::string> search_places() {
  std::vector<std::string> places;
  if (const char* own = secure_getenv("TERMINFO"); own != nullptr && *own != '\0') {
    places.emplace_back(own);
  }
  if (const char* home = secure_getenv("HOME"); home != nullptr && *home != '\0') {
    places.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = secure_getenv("TERMINFO_DIRS"); list != nullptr && *list != '\0') {
    std::string_view rest = list;
    while (true) {
      const std::size_t colon = rest.find(':');
      const std::string_view place = rest.substr(0, colon);
      places.emplace_back(place.empty() ? std::string_view(kSystemPlaces[0]) : place);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  places.insert(places.end(), std::begin(kSystemPlaces), std::end(kSystemPlaces));
  return places;
}

[[noreturn]] void refuse_entry(const std::string& path, const std::string& what) {
  throw std::runtime_error("the terminfo entry " + path + " " + what);
}

const char* kind_of_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

struct EntryFile {
  std::string path;
  std::string bytes;
};

// The entry for `type` from the first place that has one, read whole. Whatever the name
// leads to is opened without waiting (a FIFO would hold up a plain open for ever) and looked
// at once opened, so that what is read is what was judged. A place that is a file is a
// hashed database, which is passed over and named in `hashed`.
std::optional<EntryFile> find_entry(std::string_view type, std::string* hashed = nullptr) {
  // A name that would lead out of the database's directories names no entry.
  if (type.empty() || type.size() > 255 || type.find('/') != std::string_view::npos ||
      type == "." || type == "..") {
    return std::nullopt;
  }
  for (const std::string& place : search_places()) {
    std::string path = place + '/' + type[0] + '/' + std::string(type);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      struct stat status {};
      if (error == ENOTDIR && hashed != nullptr && hashed->empty() &&
          ::stat(place.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        *hashed = place;
      }
      // Not there, or not for this user to read: the library passes over such a place too.
      if (error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP ||
          error == ENAMETOOLONG) {
        continue;
      }
      refuse_entry(path, std::string("cannot be opened: ") + std::strerror(error));
    }
    struct stat status {};
    std::string bytes;
    int error = ::fstat(fd, &status) == 0 ? 0 : errno;
    const bool regular = error == 0 && S_ISREG(status.st_mode);
    const bool sized = regular && status.st_size <= static_cast<off_t>(kLargestEntry);
    if (sized) error = signals::read_up_to(fd, kLargestEntry + 1, bytes);
    ::close(fd);
    if (error != 0) refuse_entry(path, std::string("cannot be read: ") + std::strerror(error));
    if (!regular) {
      refuse_entry(path, std::string("is ") + kind_of_file(status.st_mode) +
                             ", not a compiled entry; remove it");
    }
    if (!sized || bytes.size() > kLargestEntry) {
      refuse_entry(path, "is too large to be a compiled entry; remove it");
    }
    return EntryFile{std::move(path), std::move(bytes)};
  }
  return std::nullopt;
}

const Family* xterm_family(std::string_view type) {
  // Only a plain name is taken for one: it is shown in the notice.
  const bool plain = std::all_of(type.begin(), type.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '+';
  });
  if (!plain) return nullptr;
  for (const Family& family : kXtermFamilies) {
    if (type == family.name || (type.starts_with(family.name) && type.size() > family.name.size() &&
                                type[family.name.size()] == '-')) {
      return &family;
    }
  }
  return nullptr;
}

std::string stand_in_notice(std::string_view type, std::string_view stand_in,
                            const Family& family) {
  const std::string name(type);
  const std::string how =
      family.package.empty()
          ? "copy it from the terminal's machine: infocmp -x " + name + " | ssh HOST tic -x -"
          : "install " + std::string(family.package);
  return "TERM=" + name + " has no terminfo entry on this host, so " + std::string(stand_in) +
         " stood in; for the real one, " + how;
}

// The description in `entry` of terminal type `type`, once it is known that Ravlo can drive
// the terminal with it.
TerminalDescription usable_description(const EntryFile& entry, std::string_view type) {
  std::optional<TerminalDescription> description = read_compiled_description(entry.bytes);
  if (!description) {
    refuse_entry(entry.path, "is damaged; compile it again (tic -x) or remove it");
  }
  const std::string name(type);
  if (description->flag("gn")) {
    throw std::runtime_error("the terminal type " + name +
                             " is generic, not a terminal of its own; set TERM to the "
                             "terminal's own type");
  }
  if (description->flag("hc")) {
    throw std::runtime_error("the terminal type " + name +
                             " is a printing terminal; Ravlo needs one with a screen");
  }
  for (const Filled& filled : kFilledCapabilities) {
    const ParameterString checked(description->string(filled.name), filled.parameters);
    if (!checked.problem().empty()) {
      refuse_entry(entry.path, "is unusable: its " + std::string(filled.name) + " " +
                                   checked.problem() + "; correct or remove the entry");
    }
  }
  if (description->string("cup").empty()) {
    throw std::runtime_error("the terminal type " + name +
                             " cannot place the cursor; Ravlo needs one that can");
  }
  return *std::move(description);
}

}  // namespace

std::optional<std::string> find_compiled_description(std::string_view type) {
  std::optional<EntryFile> entry = find_entry(type);
  if (!entry) return std::nullopt;
  return std::move(entry->path);
}

LoadedDescription load_terminal_description(const char* type) {
  if (type == nullptr) type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    throw std::runtime_error("TERM is not set; Ravlo needs to know the terminal's type");
  }
  std::string hashed;
  LoadedDescription loaded;
  if (std::optional<EntryFile> entry = find_entry(type, &hashed)) {
    loaded.description = usable_description(*entry, type);
    return loaded;
  }
  // Only an entry that is not there at all is stood in for: one that is there and is bad
  // is the user's to see to.
  if (const Family* family = xterm_family(type)) {
    for (const std::string_view stand_in : kStandIns) {
      if (stand_in == type) continue;
      if (std::optional<EntryFile> entry = find_entry(stand_in)) {
        loaded.description = usable_description(*entry, stand_in);
        loaded.stand_in_notice = stand_in_notice(type, stand_in, *family);
        return loaded;
      }
    }
  }
  std::string message = "unknown terminal type: " + std::string(type);
  if (!hashed.empty()) {
    message += " (" + hashed + " is a hashed terminfo database, which Ravlo does not read)";
  }
  message +=
      "; set TERM to the terminal's type (xterm-256color suits most), or install its "
      "terminfo entry (most are in ncurses-term)";
  throw std::runtime_error(message);
}

// -- capabilities with parameters -------------------------------------------------------

namespace {

constexpr int kStackDepth = 20;  // as deep as the terminal library's
constexpr int kWidest = 99;      // of a printed field: wider than any terminal's number needs
constexpr int kVariables = 52;   // a to z, then A to Z

// A printed field's flags.
enum : std::uint8_t {
  kAlternate = 1,  // #
  kSpace = 2,      // ' '
  kLeft = 4,       // -, only after a ':'
  kZero = 8,       // a width that starts with 0
};

void print_number(std::string& out, char conversion, std::uint8_t flags, int width, int precision,
                  int value) {
  if (conversion == 'd' && flags == 0 && width == 0 && precision < 0) {
    char digits[12];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return;
  }
  char format[16];
  char* at = format;
  *at++ = '%';
  if (flags & kAlternate) *at++ = '#';
  if (flags & kSpace) *at++ = ' ';
  if (flags & kLeft) *at++ = '-';
  if (flags & kZero) *at++ = '0';
  if (width > 0) at = std::to_chars(at, format + sizeof format, width).ptr;
  if (precision >= 0) {
    *at++ = '.';
    at = std::to_chars(at, format + sizeof format, precision).ptr;
  }
  *at++ = conversion;
  *at = '\0';
  char text[2 * kWidest + 16];
  const int length = conversion == 'd'
                         ? std::snprintf(text, sizeof text, format, value)
                         : std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  if (length > 0) out.append(text, std::min(static_cast<std::size_t>(length), sizeof text - 1));
}

// `symbol` on `x` and `y` (for one that takes one, on `y`), wrapping round as the terminal
// library's C arithmetic does on the machine, never overflowing.
int operate(char symbol, int x, int y) {
  const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
  switch (symbol) {
    case '+':
      return static_cast<int>(ux + uy);
    case '-':
      return static_cast<int>(ux - uy);
    case '*':
      return static_cast<int>(ux * uy);
    case '/':
      return y == 0 ? 0 : y == -1 ? static_cast<int>(0u - ux) : x / y;
    case 'm':
      return y == 0 || y == -1 ? 0 : x % y;
    case '&':
      return x & y;
    case '|':
      return x | y;
    case '^':
      return x ^ y;
    case '=':
      return x == y;
    case '<':
      return x < y;
    case '>':
      return x > y;
    case 'A':
      return x && y;
    case 'O':
      return x || y;
    case '!':
      return !y;
    case '~':
      return ~y;
  }
  return 0;
}

bool is_unary(char symbol) { return symbol == '!' || symbol == '~'; }

}  // namespace

ParameterString::ParameterString(std::string_view format, int parameters) : format_(format) {
  using Op = Step::Op;
  std::vector<Step> steps;
  // Each % gives at most one step, and so does each text between them.
  steps.reserve(2 * static_cast<std::size_t>(std::count(format.begin(), format.end(), '%')) + 1);
  // Each %t and %e that waits to learn where to go on, with the depth of the %? it is of
  // (0: outside any, where the terminal library has them act all the same): a %t goes on
  // after its branch's %e or at its %;, an %e at its %;, and what still waits at the end
  // goes on there.
  struct Waiting {
    std::size_t step;
    int depth;
    bool is_else;
  };
  std::vector<Waiting> waiting;
  int depth = 0;
  const auto go_on_at = [&](std::size_t target, bool elses_too) {
    std::erase_if(waiting, [&](const Waiting& w) {
      if (w.depth != depth || (w.is_else && !elses_too)) return false;
      steps[w.step].value = static_cast<int>(target);
      return true;
    });
  };
  bool names_parameter = false;
  bool takes_values = false;
  const auto refuse = [this](std::string why) { problem_ = std::move(why); };
  const std::size_t size = format.size();
  for (std::size_t i = 0; i < size;) {
    if (format[i] != '%') {
      const std::size_t end = std::min(format.find('%', i), size);
      steps.push_back(Step{.op = Op::kText,
                           .length = static_cast<std::uint32_t>(end - i),
                           .value = static_cast<int>(i)});
      i = end;
      continue;
    }
    const std::size_t start = i++;
    // A printed field: [:][flags][width][.precision] before d, o, x or X, as in printf.
    std::uint8_t flags = 0;
    int width = 0;
    int precision = -1;
    const bool colon = i < size && format[i] == ':';
    if (colon) ++i;
    for (; i < size; ++i) {
      const char c = format[i];
      const std::uint8_t flag = c == '#'            ? kAlternate
                                : c == ' '          ? kSpace
                                : c == '-' && colon ? kLeft
                                                    : 0;
      if (flag == 0) break;
      flags |= flag;
    }
    if (i < size && format[i] == '0') flags |= kZero;
    const auto digits = [&](int& value) {
      value = 0;
      for (; i < size && format[i] >= '0' && format[i] <= '9'; ++i) {
        value = std::min(value * 10 + (format[i] - '0'), kWidest + 1);
      }
    };
    digits(width);
    if (i < size && format[i] == '.') {
      ++i;
      digits(precision);
    }
    const bool field = i > start + 1;
    if (i == size) {
      refuse("ends in an unfinished %" + std::string(format.substr(start + 1)));
      return;
    }
    const char code = format[i++];
    const auto seen = [&] {
      return std::string(format.substr(start, i - start - 1)) + shown_byte(code);
    };
    if (code == 's' || code == 'l') {
      refuse("takes text (" + seen() + "), not the numbers Ravlo gives");
      return;
    }
    if (field && std::string_view("doxX").find(code) == std::string_view::npos) {
      refuse("has " + seen() + ", which terminfo does not define");
      return;
    }
    if (width > kWidest || precision > kWidest) {
      refuse("has a field wider than " + std::to_string(kWidest));
      return;
    }
    switch (code) {
      case '%':
        steps.push_back(Step{.op = Op::kText, .length = 1, .value = static_cast<int>(i - 1)});
        break;
      case 'd':
      case 'o':
      case 'x':
      case 'X':
        steps.push_back(Step{.op = Op::kPrint,
                             .symbol = code,
                             .flags = flags,
                             .width = static_cast<std::uint8_t>(width),
                             .precision = static_cast<std::int16_t>(precision)});
        takes_values = true;
        break;
      case 'c':
        steps.push_back(Step{.op = Op::kCharacter});
        takes_values = true;
        break;
      case 'p': {
        const int number = i < size ? format[i] - '0' : -1;
        if (number < 1 || number > 9) {
          refuse("has %p" + (i < size ? shown_byte(format[i]) : std::string()) +
                 ", which names no parameter");
          return;
        }
        ++i;
        if (number > parameters) {
          refuse("takes parameter " + std::to_string(number) + " (%p" + std::to_string(number) +
                 "), and Ravlo gives it " + std::to_string(parameters));
          return;
        }
        steps.push_back(Step{.op = Op::kParameter, .value = number});
        names_parameter = true;
        break;
      }
      case 'P':
      case 'g': {
        const char name = i < size ? format[i] : '\0';
        const int variable = name >= 'a' && name <= 'z'   ? name - 'a'
                             : name >= 'A' && name <= 'Z' ? 26 + (name - 'A')
                                                          : -1;
        if (variable < 0) {
          refuse("has " + seen() + (i < size ? shown_byte(name) : std::string()) +
                 ", which names no variable");
          return;
        }
        ++i;
        steps.push_back(Step{.op = code == 'P' ? Op::kSet : Op::kGet, .value = variable});
        takes_values |= code == 'P';
        break;
      }
      case '\'':
        if (i + 1 >= size || format[i + 1] != '\'') {
          refuse("has a %' without its closing '");
          return;
        }
        steps.push_back(Step{.op = Op::kConstant, .value = static_cast<unsigned char>(format[i])});
        i += 2;
        break;
      case '{': {
        long long value = 0;
        for (; i < size && format[i] >= '0' && format[i] <= '9'; ++i) {
          value = std::min(value * 10 + (format[i] - '0'), static_cast<long long>(INT_MAX) + 1);
        }
        if (i == size || format[i] != '}') {
          refuse("has a %{ without its closing }");
          return;
        }
        if (value > INT_MAX) {
          refuse("has a constant larger than a number can be");
          return;
        }
        ++i;
        steps.push_back(Step{.op = Op::kConstant, .value = static_cast<int>(value)});
        break;
      }
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O':
      case '!':
      case '~':
        steps.push_back(Step{.op = Op::kOperator, .symbol = code});
        takes_values = true;
        break;
      case 'i':
        steps.push_back(Step{.op = Op::kIncrement});
        break;
      case '?':
        ++depth;
        break;
      case 't':
        waiting.push_back(Waiting{steps.size(), depth, false});
        steps.push_back(Step{.op = Op::kThen});
        takes_values = true;
        break;
      case 'e':
        go_on_at(steps.size() + 1, false);
        waiting.push_back(Waiting{steps.size(), depth, true});
        steps.push_back(Step{.op = Op::kElse});
        break;
      case ';':
        go_on_at(steps.size(), true);
        if (depth > 0) --depth;
        break;
      default:
        refuse("has " + seen() + ", which terminfo does not define");
        return;
    }
  }
  for (const Waiting& w : waiting) steps[w.step].value = static_cast<int>(steps.size());
  // Values taken from a stack that no %p fills: termcap's way of giving parameters, which
  // terminfo's strings do not use.
  if (takes_values && !names_parameter) {
    refuse("takes its parameters in termcap's form (without %p)");
    return;
  }
  steps_ = std::move(steps);
}

std::string ParameterString::fill(int first, int second) const {
  using Op = Step::Op;
  std::string out;
  int parameter[2] = {first, second};
  int variable[kVariables] = {};
  int stack[kStackDepth];
  int depth = 0;
  // Too many pushes lose the last, and a pop of nothing is 0, as in the terminal library.
  const auto push = [&](int value) {
    if (depth < kStackDepth) stack[depth++] = value;
  };
  const auto pop = [&] { return depth > 0 ? stack[--depth] : 0; };
  bool counted_from_one = false;
  for (std::size_t at = 0; at < steps_.size();) {
    const Step& step = steps_[at++];
    switch (step.op) {
      case Op::kText:
        out.append(format_, static_cast<std::size_t>(step.value), step.length);
        break;
      case Op::kParameter:
        push(parameter[step.value - 1]);
        break;
      case Op::kConstant:
        push(step.value);
        break;
      case Op::kSet:
        variable[step.value] = pop();
        break;
      case Op::kGet:
        push(variable[step.value]);
        break;
      case Op::kPrint:
        print_number(out, step.symbol, step.flags, step.width, step.precision, pop());
        break;
      case Op::kCharacter: {
        // A NUL would end the string for a C reader of it: 0 is sent as 0x80, as terminfo has it.
        const auto byte = static_cast<unsigned char>(pop());
        out += static_cast<char>(byte == 0 ? 0x80 : byte);
        break;
      }
      case Op::kIncrement:
        if (!counted_from_one) {
          counted_from_one = true;
          ++parameter[0];
          ++parameter[1];
        }
        break;
      case Op::kOperator: {
        const int y = pop();
        const int x = is_unary(step.symbol) ? 0 : pop();
        push(operate(step.symbol, x, y));
        break;
      }
      case Op::kThen:
        if (pop() == 0) at = static_cast<std::size_t>(step.value);
        break;
      case Op::kElse:
        at = static_cast<std::size_t>(step.value);
        break;
    }
  }
  return out;
}

std::string fill_capability(std::string_view format, int first, int second) {
  return ParameterString(format).fill(first, second);
}

}  // namespace ravlo::terminal
