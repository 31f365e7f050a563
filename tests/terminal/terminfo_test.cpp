// The terminal description read straight from the database's files, against the terminal
// library's reading of the very same entries.
#include "platform/terminal/terminfo.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ravlo::terminal::fill_capability;
using ravlo::terminal::find_compiled_description;
using ravlo::terminal::interpret_capability;
using ravlo::terminal::library_description;
using ravlo::terminal::ParameterString;
using ravlo::terminal::read_compiled_description;
using ravlo::terminal::TerminalDescription;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry file of the system's database, as path and name.
std::vector<std::pair<std::string, std::string>> database_entries() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const char* place : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    DIR* letters = opendir(place);
    if (letters == nullptr) continue;
    while (const dirent* letter = readdir(letters)) {
      if (letter->d_name[0] == '.') continue;
      const std::string directory = std::string(place) + '/' + letter->d_name;
      DIR* names = opendir(directory.c_str());
      if (names == nullptr) continue;
      while (const dirent* name = readdir(names)) {
        const std::string path = directory + '/' + name->d_name;
        struct stat status {};
        if (name->d_name[0] != '.' && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
          entries.emplace_back(path, name->d_name);
        }
      }
      closedir(names);
    }
    closedir(letters);
  }
  return entries;
}

// Sets an environment variable for one test, and puts it back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(TerminfoReader, EveryEntryOfTheDatabaseReadsAsTheTerminalLibraryReadsIt) {
  // No user's own entries in the way: the library and the search both see the system's.
  const ScopedVariable terminfo("TERMINFO", nullptr), dirs("TERMINFO_DIRS", nullptr),
      home("HOME", "/nonexistent");
  int compared = 0;
  bool saw_direct_colour = false;
  for (const auto& [path, name] : database_entries()) {
    const std::optional<std::string> found = find_compiled_description(name);
    ASSERT_TRUE(found.has_value()) << name;
    if (*found != path) continue;  // an earlier place's entry of the same name stands for it
    const std::optional<TerminalDescription> read = read_compiled_description(file_bytes(path));
    ASSERT_TRUE(read.has_value()) << path;
    int error = 0;
    const std::optional<TerminalDescription> library = library_description(name.c_str(), error);
    if (!library) {
      // The library refuses generic types and printing terminals; so does the loading.
      EXPECT_TRUE(read->flag("gn") || read->flag("hc"))
          << name << " (library error " << error << ")";
      EXPECT_THROW(ravlo::terminal::load_terminal_description(name.c_str()), std::runtime_error);
      continue;
    }
    for (std::size_t i = 0; i < TerminalDescription::kKept; ++i) {
      EXPECT_EQ(read->values()[i], library->values()[i]) << path << ", capability " << i;
    }
    saw_direct_colour |= read->flag("RGB") && read->number("colors") > 0x7FFF;
    ++compared;
  }
  // The wider database (ncurses-term) holds the entries with extended capabilities and
  // four-byte numbers that the base one lacks.
  EXPECT_GT(compared, 1000) << "install ncurses-term for the whole database";
  EXPECT_TRUE(saw_direct_colour) << "no direct-colour entry (xterm-direct) was compared";
}

TEST(TerminfoReader, ACutOrDamagedEntryIsRefusedNeverMisread) {
  const std::optional<std::string> path = find_compiled_description("xterm-256color");
  ASSERT_TRUE(path.has_value());
  const std::string whole = file_bytes(*path);
  const std::optional<TerminalDescription> full = read_compiled_description(whole);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->string("cup"), "\x1b[%i%p1%d;%p2%dH");
  // Every shorter copy is either refused or, cut right after the standard part, reads the same
  // standard capabilities (what is cut is only the extended part).
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::optional<TerminalDescription> cut =
        read_compiled_description(std::string_view(whole).substr(0, size));
    if (cut) {
      EXPECT_EQ(cut->string("cup"), full->string("cup")) << size;
    }
  }
  std::string bad_magic = whole;
  bad_magic[0] = 0x1B;
  EXPECT_FALSE(read_compiled_description(bad_magic).has_value());
  std::string huge_table = whole;
  huge_table[10] = '\xFF';
  huge_table[11] = '\x7F';
  EXPECT_FALSE(read_compiled_description(huge_table).has_value());
}

TEST(TerminfoReader, TheSearchGoesWhereTheLibraryLooksAndNowhereElse) {
  char place[] = "/tmp/ravlo-terminfo-XXXXXX";
  ASSERT_NE(mkdtemp(place), nullptr);
  const std::string own = std::string(place) + "/own";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((own + "/x").c_str(), 0755), 0);
  const std::optional<std::string> system = find_compiled_description("xterm-256color");
  ASSERT_TRUE(system.has_value());
  { std::ofstream(own + "/x/xterm-256color", std::ios::binary) << file_bytes(*system); }
  const std::string database_file = std::string(place) + "/terminfo.db";
  { std::ofstream(database_file) << "hashed"; }

  {
    const ScopedVariable terminfo("TERMINFO", own.c_str());
    EXPECT_EQ(find_compiled_description("xterm-256color"), own + "/x/xterm-256color");
    // Names that would lead out of the database are left to the library, which refuses them.
    for (const char* name : {"../x/xterm-256color", ".", "..", "", "x/y"}) {
      EXPECT_FALSE(find_compiled_description(name).has_value()) << name;
    }
  }
  {
    const ScopedVariable terminfo("TERMINFO", nullptr);
    const ScopedVariable dirs("TERMINFO_DIRS", (std::string(place) + "/none:" + own).c_str());
    EXPECT_EQ(find_compiled_description("xterm-256color"), own + "/x/xterm-256color");
  }
  // An empty item of the list is the library's default place, which the library alone knows
  // (on Debian /etc/terminfo): an entry after it is the library's to find or pass over.
  for (const std::string& list : {":" + own, std::string(place) + "::" + own}) {
    const ScopedVariable terminfo("TERMINFO", nullptr);
    const ScopedVariable dirs("TERMINFO_DIRS", list.c_str());
    EXPECT_FALSE(find_compiled_description("xterm-256color").has_value()) << list;
  }
  {
    // A hashed database comes first: the library reads it, not this search.
    const ScopedVariable terminfo("TERMINFO", database_file.c_str());
    EXPECT_FALSE(find_compiled_description("xterm-256color").has_value());
  }
  EXPECT_FALSE(find_compiled_description("no-such-terminal-anywhere").has_value());
  std::remove((own + "/x/xterm-256color").c_str());
  rmdir((own + "/x").c_str());
  rmdir(own.c_str());
  std::remove(database_file.c_str());
  rmdir(place);
}

TEST(TerminfoReader, LoadingNamesWhatIsWrong) {
  struct Case {
    const char* type;
    const char* message;
  };
  for (const Case& c : {Case{"no-such-terminal", "unknown terminal type: no-such-terminal"},
                        Case{"../../etc/passwd", "unknown terminal type: ../../etc/passwd"},
                        Case{"dumb",
                             "the terminal type dumb cannot place the cursor; Ravlo "
                             "needs one that can"}}) {
    try {
      ravlo::terminal::load_terminal_description(c.type);
      ADD_FAILURE() << c.type << " loaded";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  EXPECT_THROW(TerminalDescription().string("kf1"), std::logic_error);
}

// Cursor addressing and the like, filled in without the interpreter where the capability is
// plain text around decimal parameters, come out as terminfo's own interpreter makes them.
TEST(ParameterStringTest, FillsInAsTerminfoDoes) {
  struct Case {
    const char* format;
    bool filled_here;
  };
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", true},  // cup
      {"\x1b[%i%p1%dG", true},        // hpa
      {"\x1b[%i%p1%dd", true},        // vpa
      {"\x1b[%p1%dC", true},          // cuf
      {"\x1b[%i%p2%d;%p1%dR", true},  // the parameters the other way round
      {"\x1b[%p1%d;%p2%dH", true},    // counted from nought
      {"%p1%d:%p1%d", true},          // one parameter twice
      {"\x1b[H", true},               // no parameter
      {"", true},
      {"\x1b=%p1%' '%+%c%p2%' '%+%c", false},          // characters offset by a blank
      {"\x1b[%p1%02d;%p2%03dH", false},                // padded with noughts
      {"\x1b[%p1%d%%", false},                         // a per cent sign
      {"\x1b[%p1%d;%i%p2%dH", false},                  // counting from one once the first is out
      {"\x1b[%p1%{1}%+%dG", false},                    // arithmetic
      {"%p1%d;%p1%d;%p1%d;%p1%d;%p1%d;%p1%d", false},  // more pieces than are kept
      {"\x1b[%dH", false},                             // a termcap-style parameter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ParameterString string{std::string(c.format)};
    EXPECT_EQ(string.filled_here(), c.filled_here);
    EXPECT_EQ(string.empty(), std::string(c.format).empty());
    for (int first = 0; first <= 260; first += first < 12 ? 1 : 7) {
      for (int second = 0; second <= 130; second += second < 12 ? 1 : 9) {
        ASSERT_EQ(string.fill(first, second), interpret_capability(c.format, first, second))
            << first << ", " << second;
        ASSERT_EQ(fill_capability(c.format, first, second), string.fill(first, second));
      }
    }
  }
}

}  // namespace
