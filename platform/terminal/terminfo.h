// The terminal's description from the terminfo database, as the cell writer and the back
// end read it. Only the description: no curses screen is set up, and once it is read nothing
// of the terminal library stays loaded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  friend bool operator==(const TerminalDescription&, const TerminalDescription&) = default;

 private:
  const Value& value(std::string_view name) const;
  std::array<Value, kKept> values_{};
};

// Loads the description of the terminal named by TERM (or `type`). The size variables LINES
// and COLUMNS are never read: the size comes from the terminal alone. Raises
// std::runtime_error, with a one-line message that names what is missing, when TERM is unset
// or unknown, or when the terminal cannot place the cursor.
TerminalDescription load_terminal_description(const char* type = nullptr);

// The compiled entry `bytes` (the terminfo database's file format), or nothing where it is
// not one.
std::optional<TerminalDescription> read_compiled_description(std::string_view bytes);
// The path of the compiled entry for `type`, searched where the terminal library searches
// (TERMINFO, ~/.terminfo, TERMINFO_DIRS, then the system's directories); nothing where it is
// not found or the search cannot be made the library's way (a hashed database, a program
// running with other rights than its user's), which is left to the library.
std::optional<std::string> find_compiled_description(std::string_view type);
// The description as the terminal library reads it: the way for every entry the search
// above leaves to the library.
std::optional<TerminalDescription> library_description(const char* type, int& error);

// A parameterised capability (as read) filled in; empty when `format` is.
std::string fill_capability(const std::string& format, int first, int second = 0);
// The same by terminfo's own interpreter alone, whatever the form of `format`.
std::string interpret_capability(const std::string& format, int first, int second = 0);

// A parameterised capability, made ready to be filled in often. The common form, text
// around decimal parameters (xterm's cup, "ESC[%i%p1%d;%p2%dH"), is filled in here; any
// other goes through terminfo's own interpreter, so the result is the same either way.
class ParameterString {
 public:
  ParameterString() = default;
  explicit ParameterString(std::string format);
  bool empty() const { return format_.empty(); }
  // The capability with its parameters filled in; empty when the terminal lacks it.
  std::string fill(int first, int second = 0) const;
  // Whether `fill` does without the interpreter.
  bool filled_here() const { return pieces_ > 0; }

 private:
  // Text of the format (from `start`, `length` bytes), then parameter `parameter` (0: none).
  struct Piece {
    std::uint8_t start = 0;
    std::uint8_t length = 0;
    std::uint8_t parameter = 0;
  };
  static constexpr int kMostPieces = 6;
  std::string format_;
  bool one_based_ = false;  // %i: both parameters count from one
  std::array<Piece, kMostPieces> piece_{};
  int pieces_ = 0;  // 0: the interpreter fills it in
};

}  // namespace ravlo::terminal
