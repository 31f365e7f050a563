// The terminal description read straight from the database's files, and its capabilities
// filled in, against the terminal library's reading and filling-in of the very same entries;
// and what the loading does with entries that are missing, hostile or damaged.
#include "platform/terminal/terminfo.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/terminal/terminfo_library.h"

namespace {

using ravlo::terminal::fill_capability;
using ravlo::terminal::find_compiled_description;
using ravlo::terminal::load_terminal_description;
using ravlo::terminal::LoadedDescription;
using ravlo::terminal::ParameterString;
using ravlo::terminal::read_compiled_description;
using ravlo::terminal::TerminalDescription;
using ravlo::terminal::testing::library_description;
using ravlo::terminal::testing::library_fill;

// The capabilities the back end fills in, with the count of numbers each is given.
constexpr std::pair<const char*, int> kFilled[] = {
    {"cup", 2},   {"csr", 2},   {"hpa", 1},  {"vpa", 1},  {"cuf", 1},
    {"setaf", 1}, {"setab", 1}, {"setf", 1}, {"setb", 1},
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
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

// No user's own entries in the way: the search sees the system's places alone.
struct SystemPlacesOnly {
  ScopedVariable terminfo{"TERMINFO", nullptr};
  ScopedVariable dirs{"TERMINFO_DIRS", nullptr};
  ScopedVariable home{"HOME", "/nonexistent"};
};

// A directory of the test's own, removed with all it holds.
class Scratch {
 public:
  Scratch() {
    char place[] = "/tmp/ravlo-terminfo-XXXXXX";
    if (mkdtemp(place) != nullptr) path_ = place;
  }
  ~Scratch() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string make(const std::string& relative) const {
    const std::string made = path_ + '/' + relative;
    std::system(("mkdir -p '" + made + "'").c_str());
    return made;
  }

 private:
  std::string path_;
};

// Compiles terminfo source `source` with the database's own compiler into `directory`.
bool compile_entry(const std::string& directory, const std::string& source) {
  const std::string file = directory + "/source.ti";
  write_file(file, source);
  return std::system(("tic -x -o '" + directory + "' '" + file + "' 2>/dev/null").c_str()) == 0;
}

// xterm-256color's source (as infocmp writes it) under the name `name`, with `from` replaced
// by `to`.
std::string xterm_source(const std::string& name, const std::string& from, const std::string& to) {
  std::string source;
  if (FILE* pipe = popen("infocmp -x -1 xterm-256color", "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      source.append(buffer, got);
    }
    pclose(pipe);
  }
  for (const auto& [old_text, new_text] :
       {std::pair(std::string("xterm-256color|"), name + "|"), std::pair(from, to)}) {
    const std::size_t at = source.find(old_text);
    if (at == std::string::npos) return "";
    source.replace(at, old_text.size(), new_text);
  }
  return source;
}

// The same, but where the library's string ends at a NUL byte of its own making (a %c of a
// multiple of 256), which would end it for any C reader: there the back end sends 0x80 and
// goes on, as terminfo has it do for 0 itself.
bool same_filling(const std::string& ours, const std::string& library) {
  return ours == library || (ours.size() > library.size() && ours.starts_with(library) &&
                             ours[library.size()] == '\x80');
}

std::string load_error(const char* type) {
  try {
    load_terminal_description(type);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(loaded)";
}

TEST(TerminfoReader, EveryEntryOfTheDatabaseReadsAsTheTerminalLibraryReadsIt) {
  const SystemPlacesOnly system;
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
      EXPECT_THROW(load_terminal_description(name.c_str()), std::runtime_error);
      continue;
    }
    for (std::size_t i = 0; i < TerminalDescription::kKept; ++i) {
      EXPECT_EQ(read->values()[i], library->values()[i])
          << path << ", " << TerminalDescription::kept_name(i);
    }
    // Every entry that can place the cursor loads, its capabilities all taken.
    if (!read->string("cup").empty()) {
      try {
        EXPECT_EQ(load_terminal_description(name.c_str()).description, *read) << name;
      } catch (const std::runtime_error& refused) {
        ADD_FAILURE() << name << ": " << refused.what();
      }
    }
    saw_direct_colour |= read->flag("RGB") && read->number("colors") > 0x7FFF;
    ++compared;
  }
  // The wider database (ncurses-term) holds the entries with extended capabilities and
  // four-byte numbers that the base one lacks.
  EXPECT_GT(compared, 1000) << "install ncurses-term for the whole database";
  EXPECT_TRUE(saw_direct_colour) << "no direct-colour entry (xterm-direct) was compared";
}

TEST(TerminfoReader, EveryCapabilityFilledInOfTheDatabaseComesOutAsTheLibraryMakesIt) {
  const SystemPlacesOnly system;
  // Each distinct string once, with the entry that has it first.
  std::map<std::pair<std::string, int>, std::string> formats;
  for (const auto& [path, name] : database_entries()) {
    const std::optional<TerminalDescription> read = read_compiled_description(file_bytes(path));
    if (!read) continue;
    for (const auto& [capability, parameters] : kFilled) {
      const std::string& format = read->string(capability);
      if (!format.empty()) formats.emplace(std::pair(format, parameters), name + " " + capability);
    }
  }
  EXPECT_GT(formats.size(), 200u) << "install ncurses-term for the whole database";
  for (const auto& [key, where] : formats) {
    const auto& [format, parameters] = key;
    const ParameterString string(format, parameters);
    ASSERT_EQ(string.problem(), "") << where;
    for (int first = 0; first <= 300; first += first < 20 ? 1 : 7) {
      for (int second = 0; second <= (parameters == 2 ? 200 : 0); second += second < 12 ? 1 : 9) {
        ASSERT_PRED2(same_filling, string.fill(first, second), library_fill(format, first, second))
            << where << ": " << first << ", " << second;
      }
    }
  }
}

TEST(TerminfoReader, ACutOrDamagedEntryIsRefusedNeverMisread) {
  const SystemPlacesOnly system;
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
  // The size of the names section one byte off: the library overflows its heap on it.
  std::string names_size = whole;
  names_size[2] = '\xE8';
  EXPECT_FALSE(read_compiled_description(names_size).has_value());
}

// The search against the library's own: an entry of xterm-256color of our own, told apart by
// its 99 columns, is found by both or by neither, wherever it is put.
TEST(TerminfoReader, TheSearchFindsTheEntryTheLibraryFinds) {
  const Scratch scratch;
  const std::string own = scratch.make("own");
  ASSERT_TRUE(compile_entry(own, xterm_source("xterm-256color", "cols#80", "cols#99")));
  const std::string own_entry = own + "/x/xterm-256color";
  ASSERT_EQ(read_compiled_description(file_bytes(own_entry))->number("cols"), 99);
  const std::string home = scratch.make("home");
  ASSERT_EQ(symlink(own.c_str(), (home + "/.terminfo").c_str()), 0);
  const std::string none = scratch.path() + "/none";
  const std::string database_file = scratch.path() + "/terminfo.db";
  write_file(database_file, "hashed");

  // Asked in a child of its own: the library keeps the places it searched, and leaks them
  // when the variables change between two searches.
  const auto library_finds_own = [] {
    const pid_t child = fork();
    if (child == 0) {
      int error = 0;
      const std::optional<TerminalDescription> library =
          library_description("xterm-256color", error);
      _exit(!library ? 2 : library->number("cols") == 99 ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  };
  struct Case {
    std::optional<std::string> terminfo, dirs, home;
    bool finds_own;
  };
  const Case cases[] = {
      {own, {}, {}, true},
      {{}, {}, home, true},
      {{}, none + ":" + own, {}, true},
      // An empty item is /etc/terminfo, which has no xterm-256color: the search goes on.
      {{}, ":" + own, {}, true},
      {{}, none + "::" + own, {}, true},
      {{}, "/lib/terminfo:" + own, {}, false},
      {{}, {}, {}, false},
      // A hashed database is passed over.
      {database_file, {}, {}, false},
      {database_file, own, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TERMINFO=" + c.terminfo.value_or("") + " TERMINFO_DIRS=" + c.dirs.value_or("") +
                 " HOME=" + c.home.value_or(""));
    const ScopedVariable terminfo("TERMINFO", c.terminfo ? c.terminfo->c_str() : nullptr);
    const ScopedVariable dirs("TERMINFO_DIRS", c.dirs ? c.dirs->c_str() : nullptr);
    const ScopedVariable home_variable("HOME", c.home ? c.home->c_str() : "/nonexistent");
    const std::optional<std::string> found = find_compiled_description("xterm-256color");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found == own_entry || *found == home + "/.terminfo/x/xterm-256color", c.finds_own)
        << *found;
    EXPECT_EQ(library_finds_own(), c.finds_own);
  }
  // Names that would lead out of the database name no entry, wherever the search starts.
  const ScopedVariable terminfo("TERMINFO", own.c_str());
  for (const char* name : {"../x/xterm-256color", "x/../xterm-256color", ".", "..", "", "x/y"}) {
    EXPECT_FALSE(find_compiled_description(name).has_value()) << name;
  }
}

TEST(TerminfoReader, LoadingNamesWhatIsWrongAndWhatToDo) {
  const SystemPlacesOnly system;
  const std::string unknown_advice =
      "; set TERM to the terminal's type (xterm-256color suits most), or install its terminfo "
      "entry (most are in ncurses-term)";
  struct Case {
    const char* type;
    std::string message;
  };
  const Case cases[] = {
      {"no-such-terminal", "unknown terminal type: no-such-terminal" + unknown_advice},
      {"../../etc/passwd", "unknown terminal type: ../../etc/passwd" + unknown_advice},
      {"dumb", "the terminal type dumb cannot place the cursor; Ravlo needs one that can"},
      {"unknown",
       "the terminal type unknown is generic, not a terminal of its own; set TERM to the "
       "terminal's own type"},
      {"lpr", "the terminal type lpr is a printing terminal; Ravlo needs one with a screen"},
  };
  for (const Case& c : cases) EXPECT_EQ(load_error(c.type), c.message) << c.type;

  const Scratch scratch;
  const std::string database_file = scratch.path() + "/terminfo.db";
  write_file(database_file, "hashed");
  const ScopedVariable terminfo("TERMINFO", database_file.c_str());
  EXPECT_EQ(load_error("no-such-terminal"), "unknown terminal type: no-such-terminal (" +
                                                database_file +
                                                " is a hashed terminfo database, which Ravlo "
                                                "does not read)" +
                                                unknown_advice);
  EXPECT_THROW(TerminalDescription().string("kf1"), std::logic_error);
}

// Hostile and damaged entries of the user's own, wherever the user's variables put them: each
// is refused in one line that names the file, and never read any other way.
TEST(TerminfoReader, AHostileOrDamagedEntryIsRefusedByName) {
  const Scratch scratch;
  const std::string sources = scratch.make("sources");
  std::string entry_bytes;
  {
    const SystemPlacesOnly system;
    entry_bytes = file_bytes(find_compiled_description("xterm-256color").value_or(""));
  }
  ASSERT_FALSE(entry_bytes.empty());
  std::string damaged = entry_bytes;
  damaged[2] = '\xE8';  // the size of the names section: the library overflows its heap on it

  struct Hostile {
    const char* name;
    std::string message;  // after "the terminfo entry PATH "
    std::string source;   // compiled with tic; else `bytes` is the file
    std::string bytes;
  };
  const std::string unusable = "is unusable: its ";
  const std::string text = ", not the numbers Ravlo gives; correct or remove the entry";
  const Hostile entries[] = {
      {"xterm-damaged", "is damaged; compile it again (tic -x) or remove it", "", damaged},
      {"xterm-large", "is too large to be a compiled entry; remove it", "",
       entry_bytes + std::string(70'000, '\0')},
      {"xterm-cup-s",
       unusable + "cup takes text (%s)" + text,
       xterm_source("xterm-cup-s", "cup=\\E[%i%p1%d;%p2%dH", "cup=\\E[%p1%s;%p2%sH"),
       {}},
      {"xterm-csr-l",
       unusable + "csr takes text (%l)" + text,
       xterm_source("xterm-csr-l", "csr=\\E[%i%p1%d;%p2%dr", "csr=\\E[%p1%l%d;%p2%dr"),
       {}},
      {"xterm-hpa-p2",
       unusable + "hpa takes parameter 2 (%p2), and Ravlo gives it 1; correct or remove the entry",
       xterm_source("xterm-hpa-p2", "hpa=\\E[%i%p1%dG", "hpa=\\E[%i%p2%dG"),
       {}},
      {"xterm-setaf-s",
       unusable + "setaf takes text (%s)" + text,
       xterm_source("xterm-setaf-s", "setaf=", "setaf=%p1%s"),
       {}},
  };
  for (const Hostile& hostile : entries) {
    if (!hostile.source.empty()) {
      ASSERT_TRUE(compile_entry(sources, hostile.source)) << hostile.name;
    }
  }
  // The same entries, put where each of the user's variables leads.
  for (const char* way : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
    SCOPED_TRACE(way);
    const std::string place =
        scratch.make(std::string(way) + (std::string(way) == "HOME" ? "/.terminfo" : ""));
    const std::string letter =
        scratch.make(std::string(way) + (std::string(way) == "HOME" ? "/.terminfo" : "") + "/x");
    for (const Hostile& hostile : entries) {
      const std::string path = letter + "/" + hostile.name;
      write_file(path, hostile.source.empty() ? hostile.bytes
                                              : file_bytes(sources + "/x/" + hostile.name));
    }
    const std::string home = scratch.path() + "/HOME";
    const ScopedVariable terminfo("TERMINFO",
                                  std::string(way) == "TERMINFO" ? place.c_str() : nullptr);
    const ScopedVariable dirs("TERMINFO_DIRS",
                              std::string(way) == "TERMINFO_DIRS" ? place.c_str() : nullptr);
    const ScopedVariable home_variable("HOME",
                                       std::string(way) == "HOME" ? home.c_str() : "/nonexistent");
    for (const Hostile& hostile : entries) {
      EXPECT_EQ(load_error(hostile.name),
                "the terminfo entry " + letter + "/" + hostile.name + " " + hostile.message);
    }
    // Anything but a plain file there is refused as what it is.
    const std::string directory = letter + "/xterm-directory";
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    EXPECT_EQ(
        load_error("xterm-directory"),
        "the terminfo entry " + directory + " is a directory, not a compiled entry; remove it");
    const std::string fifo = letter + "/xterm-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(load_error("xterm-fifo"),
              "the terminfo entry " + fifo + " is a FIFO, not a compiled entry; remove it");
    const std::string device = letter + "/xterm-null";
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    EXPECT_EQ(load_error("xterm-null"), "the terminfo entry " + device +
                                            " is a character device, not a compiled entry; "
                                            "remove it");
  }
}

TEST(TerminfoReader, AKnownXtermLikeTerminalTheHostLacksIsDrawnAsXterm) {
  const SystemPlacesOnly system;
  const TerminalDescription xterm = load_terminal_description("xterm-256color").description;
  struct Case {
    const char* type;
    std::string how;  // to install the real entry
  };
  // Names no database has, of each kind of family.
  const Case cases[] = {
      {"xterm-ravlo-test", "install ncurses-term"},
      {"xterm-kitty-ravlo-test", "install kitty-terminfo"},
      {"foot-ravlo-test", "install foot-terminfo"},
      {"alacritty-ravlo-test", "install ncurses-term"},
      {"wezterm-ravlo-test",
       "copy it from the terminal's machine: infocmp -x wezterm-ravlo-test | ssh HOST tic -x -"},
      {"xterm-ghostty-ravlo-test",
       "copy it from the terminal's machine: infocmp -x xterm-ghostty-ravlo-test | ssh HOST tic "
       "-x -"},
  };
  for (const Case& c : cases) {
    const LoadedDescription loaded = load_terminal_description(c.type);
    EXPECT_EQ(loaded.description, xterm) << c.type;
    EXPECT_EQ(loaded.stand_in_notice, "TERM=" + std::string(c.type) +
                                          " has no terminfo entry on this host, so "
                                          "xterm-256color stood in; for the real one, " +
                                          c.how);
  }
  // kitty's own name points to its own package, whether the host has the entry or not.
  const LoadedDescription kitty = load_terminal_description("xterm-kitty");
  EXPECT_TRUE(kitty.stand_in_notice.empty() ||
              kitty.stand_in_notice.ends_with("for the real one, install kitty-terminfo"))
      << kitty.stand_in_notice;
  // A type the host has is its own, with nothing to tell.
  EXPECT_EQ(load_terminal_description("xterm").stand_in_notice, "");
  // Neither a name of no known family, nor one that only looks like it, nor an entry that is
  // there but damaged, is stood in for.
  for (const char* type : {"kittyterm", "footer", "xterm-\x1b[2J", "no-such-terminal"}) {
    EXPECT_TRUE(load_error(type).starts_with("unknown terminal type: ")) << type;
  }
  const Scratch scratch;
  const std::string own = scratch.make("own/x");
  write_file(own + "/xterm-kitty", "not an entry");
  const ScopedVariable terminfo("TERMINFO", (scratch.path() + "/own").c_str());
  EXPECT_EQ(load_error("xterm-kitty"), "the terminfo entry " + own +
                                           "/xterm-kitty is damaged; compile it again (tic -x) "
                                           "or remove it");
}

// Filled in as terminfo's own interpreter fills them in, wherever the numbers are given.
TEST(ParameterStringTest, FillsInAsTheTerminalLibraryDoes) {
  const char* formats[] = {
      "\x1b[%i%p1%d;%p2%dH",                        // cup
      "\x1b[%i%p1%dG",                              // hpa
      "\x1b[%p1%dC",                                // cuf
      "\x1b[%i%p2%d;%p1%dR",                        // the parameters the other way round
      "%p1%d:%p1%d",                                // one parameter twice
      "\x1b[H",                                     // no parameter
      "\x1b=%p1%' '%+%c%p2%' '%+%c",                // characters offset by a blank
      "\x1b[%p1%02d;%p2%03dH",                      // padded with noughts
      "%p1%2.2X%p2%:-4x|%p1%#o|%p2% d|%p1%-5d",     // printf's fields; a -, not after :
      "%?%p1%t1%e2",                                // a %? never closed
      "%p1%t1%;%p2%e3%;4%;",                        // %t, %e and %; outside any %?
      "\x1b[%p1%d%%",                               // a per cent sign
      "\x1b[%p1%d;%i%p2%dH",                        // counting from one once the first is out
      "\x1b[%i%i%p1%dH",                            // counting from one only once
      "\x1b[%p1%{1}%+%d;%p2%{3}%*%{2}%/%{5}%m%dH",  // arithmetic
      "%p1%{0}%/%d %p1%{0}%m%d %p1%{5}%-%d",        // by nought, below nought
      "%p1%{3}%&%p2%{4}%|%^%~%d %p1%!%d",           // bits
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",     // xterm's setaf
      "%?%p1%p2%=%t=%e%p1%p2%>%t>%e<%;%?%p1%p2%A%p1%p2%O%&%t&%;",              // comparisons
      "%p1%Pa%p2%PZ%ga%gZ%+%d%gb%d",                                           // variables
      "%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p1%p2%d",  // too many
      "%p1%+%d%d",                                                             // taken from nothing
  };
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    const ParameterString string(format);
    ASSERT_EQ(string.problem(), "");
    EXPECT_FALSE(string.empty());
    for (int first = 0; first <= 260; first += first < 12 ? 1 : 7) {
      for (int second = 0; second <= 130; second += second < 12 ? 1 : 9) {
        ASSERT_EQ(string.fill(first, second), library_fill(format, first, second))
            << first << ", " << second;
        ASSERT_EQ(fill_capability(format, first, second), string.fill(first, second));
      }
    }
  }
  // Never a NUL, which would end the string for a reader of it in C.
  EXPECT_EQ(ParameterString("%p1%c").fill(0), "\x80");
  EXPECT_EQ(ParameterString("%p1%{256}%+%c").fill(0), "\x80");
  EXPECT_TRUE(ParameterString("").empty());
  EXPECT_EQ(ParameterString("").fill(1, 2), "");
}

// Anything but numbers in the notation is refused, and reads as a capability the terminal
// lacks: nothing of it is ever sent.
TEST(ParameterStringTest, RefusesWhatIsNotTheNumbersItIsGiven) {
  struct Case {
    const char* format;
    int parameters;
    const char* problem;
  };
  const Case cases[] = {
      {"\x1b[%p1%s;%p2%sH", 2, "takes text (%s), not the numbers Ravlo gives"},
      {"%p1%l%d", 2, "takes text (%l), not the numbers Ravlo gives"},
      {"%p1%:-5s", 2, "takes text (%:-5s), not the numbers Ravlo gives"},
      {"%p1%:+d", 2, "has %:+, which terminfo does not define"},
      {"%p3%d", 2, "takes parameter 3 (%p3), and Ravlo gives it 2"},
      {"%p2%d", 1, "takes parameter 2 (%p2), and Ravlo gives it 1"},
      {"%p0%d", 2, "has %p0, which names no parameter"},
      {"%p", 2, "has %p, which names no parameter"},
      {"%p1%P1", 2, "has %P1, which names no variable"},
      {"%p1%q", 2, "has %q, which terminfo does not define"},
      {"%p1%\x01", 2, "has %\\x01, which terminfo does not define"},
      {"%p1%2c", 2, "has %2c, which terminfo does not define"},
      {"%p1%d%", 2, "ends in an unfinished %"},
      {"%p1%3", 2, "ends in an unfinished %3"},
      {"%p1%200d", 2, "has a field wider than 99"},
      {"%'a", 2, "has a %' without its closing '"},
      {"%{12", 2, "has a %{ without its closing }"},
      {"%{99999999999}%p1%d", 2, "has a constant larger than a number can be"},
      {"\x1b[%i%d;%dH", 2, "takes its parameters in termcap's form (without %p)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ParameterString string(c.format, c.parameters);
    EXPECT_EQ(string.problem(), c.problem);
    EXPECT_TRUE(string.empty());
    EXPECT_EQ(string.fill(1, 2), "");
  }
}

}  // namespace
