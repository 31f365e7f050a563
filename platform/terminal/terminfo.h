// The terminal's description from the terminfo database, as the cell writer and the back
// end read it. The compiled entry is read here, and the capabilities with parameters are
// filled in here: no terminal library is linked, so a file it would choke on (a FIFO, a
// device, a damaged entry) never reaches one, and a parameter is never anything but a number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlo::terminal {

// The capabilities Ravlo uses of a terminal, read once. Strings come without their padding
// marks ("$<5>"), which a terminal emulator never needs.
class TerminalDescription {
 public:
  // The string capability `name`; empty when the terminal lacks it.
  const std::string& string(std::string_view name) const;
  // The numeric capability `name`; 0 when the terminal lacks it.
  int number(std::string_view name) const;
  bool flag(std::string_view name) const;

  // Asking for a capability that is not among those kept is a mistake in the program, and
  // raises std::logic_error.
  static constexpr std::size_t kKept = 44;
  struct Value {
    std::string text;  // a string capability's
    int number = 0;    // a numeric one's, or a flag's 1
    friend bool operator==(const Value&, const Value&) = default;
  };
  std::array<Value, kKept>& values() { return values_; }
  const std::array<Value, kKept>& values() const { return values_; }
  // The name and kind of values()[index], for a check of this reading against another's.
  enum class Kind { kFlag, kNumber, kString };
  static std::string_view kept_name(std::size_t index);
  static Kind kept_kind(std::size_t index);
  friend bool operator==(const TerminalDescription&, const TerminalDescription&) = default;

 private:
  const Value& value(std::string_view name) const;
  std::array<Value, kKept> values_{};
};

struct LoadedDescription {
  TerminalDescription description;
  // Where the host has no entry for a terminal of a known xterm-compatible kind and a close
  // entry stood in for it: the line that says which, and how to install the real one.
  std::string stand_in_notice;
};

// Loads the description of the terminal named by TERM (or `type`). The size variables LINES
// and COLUMNS are never read: the size comes from the terminal alone. Raises
// std::runtime_error, with a one-line message that says what is wrong and what to do, when
// TERM is unset or unknown; when its entry is not a regular file of an entry's size, or is
// damaged; when a capability Ravlo fills in takes anything but the numbers it gives; or when
// the type is generic, a printing terminal, or cannot place the cursor.
LoadedDescription load_terminal_description(const char* type = nullptr);

// The compiled entry `bytes` (the terminfo database's file format), or nothing where it is
// not one.
std::optional<TerminalDescription> read_compiled_description(std::string_view bytes);
// The path of the compiled entry for `type`, searched where the terminal library searches:
// TERMINFO, ~/.terminfo, TERMINFO_DIRS (an empty item standing for /etc/terminfo), then the
// system's directories; none of the user's variables in a program that runs with other
// rights than its user's. Nothing where no place has one. Raises as the loading does for an
// entry that is there but is not a regular file of an entry's size.
std::optional<std::string> find_compiled_description(std::string_view type);

// A capability with parameters, in terminfo's notation, checked once and filled in often.
// Only numbers are parameters here, and only as many as the capability is given: a string
// that would take text (%s, %l), a parameter beyond those, or anything the notation does
// not define is refused, and reads as a capability the terminal lacks.
class ParameterString {
 public:
  ParameterString() = default;
  // `format` taking `parameters` numbers (1 or 2).
  explicit ParameterString(std::string_view format, int parameters = 2);
  // Empty, or refused: the terminal lacks the capability.
  bool empty() const { return steps_.empty(); }
  // Why `format` was refused, in a few words ("takes text (%s)"); empty where it was not.
  const std::string& problem() const { return problem_; }
  // The capability with its parameters filled in; empty when the terminal lacks it.
  std::string fill(int first, int second = 0) const;

 private:
  // One operation of the notation, in the order the string gives them.
  struct Step {
    enum class Op : std::uint8_t {
      kText,       // the format's bytes from `value`, `length` of them
      kParameter,  // pushes parameter `value` (from 1)
      kConstant,   // pushes `value`
      kSet,        // pops into variable `value`
      kGet,        // pushes variable `value`
      kPrint,      // pops and writes it as `symbol` (d, o, x, X) with `flags`, `width`, `precision`
      kCharacter,  // pops and writes it as one byte
      kIncrement,  // both parameters count from one from here on
      kOperator,   // `symbol` on the top one or two
      kThen,       // pops, and where it is 0 goes on at step `value`
      kElse,       // goes on at step `value`
    };
    Op op = Op::kText;
    char symbol = 0;
    std::uint8_t flags = 0;
    std::uint8_t width = 0;
    std::int16_t precision = -1;
    std::uint32_t length = 0;
    int value = 0;
  };
  std::string format_;
  std::vector<Step> steps_;
  std::string problem_;
};

// `format` filled in with `first` and `second`; empty where it is empty or refused.
std::string fill_capability(std::string_view format, int first, int second = 0);

}  // namespace ravlo::terminal
