/*
 * Takes one command line from text to effect: it is parsed, its first word picks a built-in action
 * or a program, and DOS paths become host paths where a system call needs them, so that messages
 * can keep the DOS names. The caller's two error strings are written on failure and not cleared
 * here, so their old contents survive a success. A HandOver object lives around every write to the
 * standard streams and around a program's whole run. Directory names come from FileSystem, which
 * may throw; the DIR and DEL code turns that into a message.
 */
#include "platform/dos/builtin.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/dos/command_line.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/spawn.h"
#include "platform/signals/signals.h"

namespace ravlo::dos {

namespace {

using detail::FileDescriptor;
using detail::HandOver;
using detail::has_drive_prefix;
using detail::kBadCommand;
using detail::ParsedCommand;
using detail::Redirection;
using detail::SpawnResult;

constexpr std::string_view kFileNotFound = "File not found";

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != name.npos; }

void tell(Console& console, std::string_view message) {
  // Lives until the function returns, so it covers the write below. Code that already holds a
  // HandOver writes its message itself and does not call tell.
  HandOver terminal(console);
  signals::write_all(STDERR_FILENO, std::string(message) + "\n");
}

// A directory and a pattern named by one DIR or DEL argument.
struct Selection {
  std::string directory;  // absolute DOS path
  std::string pattern;
};

// Splits an argument at its last backslash: "C:\GAMES\*.EXE" gives "C:\GAMES" and "*.EXE". DIR
// passes true for `directory_means_all`, so that naming a directory lists what is in it; DEL
// passes false, so the same name is looked for as a file in the parent directory. Empty when the
// path has no absolute form, which both callers report as an invalid drive.
std::optional<Selection> select(const FileSystem& files, std::string_view argument,
                                bool directory_means_all) {
  const std::optional<std::string> absolute = files.absolute(argument.empty() ? "." : argument);
  if (!absolute) return std::nullopt;
  if (argument.empty()) return Selection{*absolute, "*.*"};
  if (directory_means_all && !has_wildcard(*absolute)) {
    struct stat status {};
    const std::optional<std::string> host = files.to_host(*absolute);
    if (host && ::stat(host->c_str(), &status) == 0 && S_ISDIR(status.st_mode))
      return Selection{*absolute, "*.*"};
  }
  const std::size_t last = absolute->rfind('\\');
  // The root keeps its backslash: in "C:\DOOM.EXE" the last one is at 2, and the minimum of 3
  // makes the directory "C:\", not "C:". In "C:\GAMES\DOOM.EXE" it is at 8, which leaves
  // "C:\GAMES".
  Selection selection{absolute->substr(0, std::max<std::size_t>(last, 3)),
                      absolute->substr(last + 1)};
  // A path that ends in its backslash, such as "C:\", has no name after it and selects everything
  // there, for DEL as well as for DIR.
  if (selection.pattern.empty()) selection.pattern = "*.*";
  return selection;
}

// The switches of one word such as "/B" or "/b/w", upper case, without their slashes.
std::vector<std::string> switches_of(std::string_view word) {
  std::vector<std::string> result;
  std::size_t start = 1;
  // With "/b/w" the passes start at 1 and 3 and give "B" and "W"; 5 is past the end. The test is
  // <= so that a lone "/" still gives one empty name, which DIR then refuses.
  while (start <= word.size()) {
    std::size_t end = word.find('/', start);
    if (end == word.npos) end = word.size();
    std::string name(word.substr(start, end - start));
    // toupper is undefined for a negative char, hence the cast through unsigned char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    result.push_back(name);
    start = end + 1;
  }
  return result;
}

std::string listing_line(const std::string& name, bool directory, const struct stat& status) {
  char date[32] = "";
  const std::time_t modified = status.st_mtime;
  // Should the time not convert, `date` stays empty and the line is still made.
  std::tm local{};
  if (::localtime_r(&modified, &local)) std::strftime(date, sizeof date, "%Y-%m-%d  %H:%M", &local);
  char size[32];
  if (directory) {
    std::snprintf(size, sizeof size, "%14s", "<DIR>");
  } else {
    std::snprintf(size, sizeof size, "%14lld", static_cast<long long>(status.st_size));
  }
  std::string line = name;
  // Names are padded to 24 columns, but a longer one still gets a blank after it: 8 characters
  // become 24, 30 become 31.
  line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
  return line + size + "  " + date + "\n";
}

bool is_known_drive_path(const FileSystem& files, std::string_view word) {
  return has_drive_prefix(word) && files.drive(word[0]) != nullptr;
}

std::vector<std::string> path_directories(const FileSystem& files, const std::string& path) {
  // A DOS-style PATH separates with ';' and may name drives; a host PATH separates with ':'.
  const bool dos_style = path.find(';') != path.npos || has_drive_prefix(path);
  // A lone "C:\DOS" has no ';' to give it away; split at ':' it would fall apart into "C" and
  // "\DOS", so its drive prefix counts as DOS style too.
  const char separator = dos_style ? ';' : ':';
  std::vector<std::string> directories;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(separator, start);
    if (end == path.npos) end = path.size();
    const std::string entry = path.substr(start, end - start);
    start = end + 1;
    // Empty entries name nothing here, so an empty PATH gives no directories. The others keep
    // their order, which is the order of the search, and one that has no host path is dropped.
    if (entry.empty()) continue;
    if (entry.front() == '/') {
      directories.push_back(entry);
    } else if (const std::optional<std::string> host = files.to_host(entry)) {
      directories.push_back(*host);
    }
  }
  return directories;
}

// The regular file in `directory` named `name`: a name with an extension as given, one
// without only with .COM and then .EXE (never bare, so that a data file "doom" is not taken
// for DOOM.EXE), compared without regard to case (an exact match wins).
std::optional<std::string> find_in_directory(const std::string& directory,
                                             const std::string& name) {
  std::vector<std::string> candidates{name};
  // The order matters: .COM is tried before .EXE, so "DOOM" finds DOOM.COM even when DOOM.EXE
  // stands beside it.
  if (name.find('.') == name.npos) candidates = {name + ".COM", name + ".EXE"};
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return std::nullopt;
  // One pass over the directory collects every spelling of each candidate; which of them wins is
  // settled afterwards, because readdir promises no order.
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(listing)) {
    for (const std::string& candidate : candidates) {
      if (detail::equal_folded(entry->d_name, candidate)) entries.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  for (const std::string& candidate : candidates) {
    std::vector<std::string> matches;
    for (const std::string& entry : entries) {
      if (detail::equal_folded(entry, candidate)) matches.push_back(entry);
    }
    // Moves the exact spelling to the front and leaves the others in the order they were read.
    // With "doom.exe" and "DOOM.EXE" both there, the one typed is tried first.
    std::stable_partition(matches.begin(), matches.end(),
                          [&](const std::string& entry) { return entry == candidate; });
    for (const std::string& match : matches) {
      const std::string host = detail::join_host_path(directory, match);
      struct stat status {};
      // stat follows links, so a link to a regular file will do, while a directory of that name is
      // passed over for the next match. Whether the file can be executed is not asked here; that
      // shows when it is started.
      if (::stat(host.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return host;
    }
  }
  return std::nullopt;
}

// Where a switch written against DIR starts ("DIR/B"); npos for any other first word.
std::size_t attached_dir_switch(std::string_view first) {
  const std::size_t slash = first.find('/');
  // A slash at 0, as in "/bin/ls", begins a host path and not a switch. For "DIR/B" the result is
  // 3.
  if (slash == first.npos || slash == 0 || !detail::equal_folded(first.substr(0, slash), "DIR"))
    return first.npos;
  return slash;
}

}  // namespace

namespace detail {

std::optional<std::string> host_path_of(const FileSystem& files, const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  return files.to_host(path);
}

std::optional<std::string> find_program(const FileSystem& files,
                                        const std::map<std::string, std::string>& environment,
                                        const std::string& word) {
  if (word.empty()) return std::nullopt;
  const std::size_t last = word.find_last_of("\\/");
  if (last != word.npos || has_drive_prefix(word)) {
    // "C:DOOM" has no slash, so the name starts after the two characters of the drive: "C:" and
    // "DOOM". In "C:\GAMES\DOOM" the last backslash is at 8 and the name starts at 9.
    const std::size_t name_start = last != word.npos ? last + 1 : 2;
    const std::string directory_part = word.substr(0, name_start);
    const std::string name = word.substr(name_start);
    // A word that ends in a slash names a directory, which cannot be run.
    if (name.empty()) return std::nullopt;
    const std::optional<std::string> directory = directory_part == "/"
                                                     ? std::optional<std::string>("/")
                                                     : host_path_of(files, directory_part);
    if (!directory) return std::nullopt;
    return find_in_directory(*directory, name);
  }
  // The current directory goes before PATH, so a program there hides one of the same name on PATH.
  if (auto found = find_in_directory(files.host_current_directory(), word)) return found;
  const auto path = environment.find("PATH");
  if (path == environment.end()) return std::nullopt;
  for (const std::string& directory : path_directories(files, path->second)) {
    if (auto found = find_in_directory(directory, word)) return found;
  }
  return std::nullopt;
}

std::vector<std::string> program_arguments(const FileSystem& files, const std::string& program,
                                           const std::vector<std::string>& words) {
  std::vector<std::string> argv{program};
  for (const std::string& word : words) {
    // A path that cannot be turned into a host path is passed on as typed, so the program still
    // gets as many arguments as were written.
    argv.push_back(is_known_drive_path(files, word) ? files.to_host(word).value_or(word) : word);
  }
  return argv;
}

// Has to name the same commands as Builtin::run: a command added to one alone would be announced
// as built in but looked up as a program, or the other way round.
bool is_builtin(std::string_view first) {
  return attached_dir_switch(first) != first.npos || detail::equal_folded(first, "DIR") ||
         detail::equal_folded(first, "DEL") || detail::equal_folded(first, "ERASE") ||
         detail::equal_folded(first, "CLS");
}

}  // namespace detail

namespace {

using detail::child_environment;
using detail::find_program;
using detail::host_path_of;
using detail::parse;
using detail::program_arguments;
using detail::spawn_and_wait;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, which returns the whole path.
std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Carries out one command. It holds references only, so everything passed in must outlive it;
// run_builtin makes one for a single call.
class Builtin {
 public:
  Builtin(FileSystem& files, Console& console,
          const std::map<std::string, std::string>& environment, std::string& output_error,
          std::string& start_error)
      : files_(files),
        console_(console),
        environment_(environment),
        output_error_(output_error),
        start_error_(start_error) {}

  void run(std::string_view command) {
    ParsedCommand parsed = parse(command);
    if (!parsed.error.empty()) return tell(console_, parsed.error);
    // A line with a redirection but no command, such as "> X", also ends here, and X is not
    // created.
    if (parsed.words.empty()) return;
    // A copy, because the insertion below may move the words and the name is then cut short.
    std::string first = parsed.words.front();
    // "DIR/B" is DIR with its switch written against it.
    if (const std::size_t slash = attached_dir_switch(first); slash != first.npos) {
      // "DIR/B C:\" becomes "DIR/B", "/B", "C:\"; the first word is left out of the arguments, so
      // the switch is read like one written apart.
      parsed.words.insert(parsed.words.begin() + 1, first.substr(slash));
      first.resize(slash);
    }
    const std::vector<std::string> arguments(parsed.words.begin() + 1, parsed.words.end());
    if (detail::equal_folded(first, "DIR")) return dir(arguments, parsed.redirection);
    // DEL and CLS are not handed the redirection, so a target named on their line is neither
    // opened nor created.
    if (detail::equal_folded(first, "DEL") || detail::equal_folded(first, "ERASE"))
      return del(arguments);
    if (detail::equal_folded(first, "CLS")) return console_.clear_screen();
    program(first, arguments, parsed.redirection);
  }

 private:
  void dir(const std::vector<std::string>& arguments, const Redirection& redirection) {
    bool bare = false;
    std::string argument;
    std::size_t names = 0;
    // All words are checked before the output is opened, so a wrong switch or a second name leaves
    // an existing output file as it was.
    for (const std::string& word : arguments) {
      if (word.starts_with('/')) {
        for (const std::string& name : switches_of(word)) {
          if (name != "B") return tell(console_, "Invalid switch - /" + name);
          bare = true;
        }
      } else if (++names > 1) {
        return tell(console_, "Too many parameters - " + word);
      } else {
        argument = word;
      }
    }

    // As on DOS, the output file exists (empty) before anything is listed.
    FileDescriptor output;
    if (redirection.output) {
      output = open_output(*redirection.output, redirection.append);
      // open_output has already told the user and recorded the reason.
      if (output.get() < 0) return;
    }

    std::string listing;
    std::string error;
    bool nothing_found = false;
    const std::optional<Selection> selection = select(files_, argument, true);
    if (!selection) {
      error = "Invalid drive";
    } else {
      // A missing directory or a drive that is not ready arrives as an exception. It is kept as
      // text, because an output file still has to be closed before anything is said.
      try {
        const auto entries = matching_entries(*selection);
        nothing_found = entries.empty();
        listing = bare ? bare_listing(entries) : full_listing(*selection, entries);
      } catch (const std::exception& failure) {
        error = failure.what();
      }
    }
    if (output.get() >= 0) {
      // Into a file, a listing that finds nothing is an empty file and nothing more.
      int failure = signals::write_all(output.get(), listing);
      // The descriptor is closed even after a failed write, since some file systems report a lost
      // write only at close. The first failure is the one reported.
      if (const int closing = output.close(); !failure) failure = closing;
      if (failure) {
        output_error_ = std::strerror(failure);
        tell(console_, "Cannot write " + *redirection.output + " - " + output_error_);
      }
      // A listing that could not be made goes to the terminal only; `output_error_` is for
      // failures of the output itself.
      if (!error.empty()) tell(console_, error);
      return;
    }
    // On the terminal the heading of a full listing still appears on stdout, followed by this
    // message on stderr.
    if (nothing_found) error = kFileNotFound;
    HandOver terminal(console_);
    signals::write_all(STDOUT_FILENO, listing);
    if (!error.empty()) signals::write_all(STDERR_FILENO, error + "\n");
  }

  using Entries = std::vector<detail::Entry>;

  // Throws when the directory cannot be read, so callers need a try around it.
  Entries matching_entries(const Selection& selection) const {
    // Asked first because the shortcut below goes straight to the host's files and never passes
    // through FileSystem's own reading of the directory.
    files_.check_ready(selection.directory.front());
    const std::string host = *files_.to_host(selection.directory);
    if (auto exact = exact_entry(host, selection.pattern)) return {*exact};
    return files_.entries(selection.directory, selection.pattern);
  }

  // A name without wildcards that stands in the directory exactly as written needs no
  // listing, so DIR and DEL of one known name cost one lookup however many files the
  // directory holds. Other spellings of the name are looked for only when it is not there.
  static std::optional<detail::Entry> exact_entry(const std::string& host_directory,
                                                  const std::string& name) {
    // Names with a leading dot are left out of the listings, so the shortcut must not find them
    // either; that also stops "." and "..". A slash would lead out of the directory.
    if (name.empty() || has_wildcard(name) || name.front() == '.' ||
        name.find_first_of("\\/") != name.npos) {
      return std::nullopt;
    }
    struct stat status {};
    const std::string host = detail::join_host_path(host_directory, name);
    // stat looks through a link, so a link counts as the kind of thing it points to, as it does in
    // FileSystem's listings.
    if (::stat(host.c_str(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return std::nullopt;
    return detail::Entry{name, S_ISDIR(status.st_mode)};
  }

  static std::string bare_listing(const Entries& entries) {
    std::string listing;
    for (const detail::Entry& entry : entries) listing += entry.name + "\n";
    return listing;
  }

  std::string full_listing(const Selection& selection, const Entries& entries) const {
    const char letter = selection.directory.front();
    // Used without a null check: dir calls matching_entries first, which would have failed on a
    // drive that is not there.
    const Drive* drive = files_.drive(letter);
    std::string listing = std::string("\n Volume in drive ") + letter;
    listing += drive->volume.empty() ? " has no label\n" : " is " + drive->volume + "\n";
    listing += " Directory of " + selection.directory + "\n\n";
    if (entries.empty()) return listing;
    long long bytes = 0;
    int file_count = 0;
    const std::string host_directory = *files_.to_host(selection.directory);
    for (const auto& [name, directory] : entries) {
      // Cleared for every entry. A file that vanished after the names were read then counts as 0
      // bytes, and does not repeat the size of the one before.
      struct stat status {};
      ::stat(detail::join_host_path(host_directory, name).c_str(), &status);
      listing += listing_line(name, directory, status);
      // Directories are listed but not counted: files of 100 and 250 bytes beside one directory
      // give "2 file(s)  350 bytes".
      if (!directory) {
        ++file_count;
        bytes += status.st_size;
      }
    }
    listing +=
        "        " + std::to_string(file_count) + " file(s)  " + std::to_string(bytes) + " bytes\n";
    return listing;
  }

  // The file a command's output is redirected to. A link in the last component is never
  // followed (a link planted under the name must not send the output elsewhere), and what
  // stands there is emptied only when it is a regular file: a device is written to as it is.
  // O_NONBLOCK keeps a FIFO without a reader from hanging the open; writes block again after.
  // On failure says so, records why and returns no descriptor.
  FileDescriptor open_output(const std::string& target, bool append) const {
    const std::optional<std::string> host = host_path_of(files_, target);
    // Stands when the target has no host path and open is never called.
    int failure = ENOENT;
    FileDescriptor output;
    if (host) {
      // O_TRUNC is left out on purpose: the file's type is known only after the open. With
      // O_NOFOLLOW a link makes the open fail, and with O_NONBLOCK so does a FIFO that nobody
      // reads.
      const int flags =
          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : 0);
      output = FileDescriptor(::open(host->c_str(), flags, 0666));
      failure = output.get() < 0 ? errno : 0;
    }
    struct stat status {};
    // Each step runs only if those before it succeeded, so `failure` keeps the first error.
    if (!failure && ::fstat(output.get(), &status) != 0) failure = errno;
    if (!failure && !append && S_ISREG(status.st_mode) && ::ftruncate(output.get(), 0) != 0)
      failure = errno;
    // F_SETFL replaces the status flags as a whole, so O_APPEND has to be given again while
    // O_NONBLOCK is dropped.
    if (!failure && ::fcntl(output.get(), F_SETFL, append ? O_APPEND : 0) != 0) failure = errno;
    if (!failure) return output;
    output_error_ = std::strerror(failure);
    tell(console_, "File creation error");
    return FileDescriptor();
  }

  void del(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return tell(console_, "Required parameter missing");
    if (arguments.size() > 1) return tell(console_, "Too many parameters - " + arguments[1]);
    if (arguments[0].starts_with('/')) return tell(console_, "Invalid switch - " + arguments[0]);
    const std::optional<Selection> selection = select(files_, arguments[0], false);
    if (!selection) return tell(console_, "Invalid drive");
    // One name without wildcards deletes that very name or nothing: a file whose name only
    // differs in case is someone else's (the user's "184RVLS.TMP" beside the listing).
    std::vector<std::string> names;
    try {
      // The names are all collected before the first one is deleted, so deleting cannot disturb
      // the listing. files() gives no directories, so a wildcard never picks one.
      if (has_wildcard(selection->pattern)) {
        names = files_.files(selection->directory, selection->pattern);
      } else {
        files_.check_ready(selection->directory.front());
        const auto exact = exact_entry(*files_.to_host(selection->directory), selection->pattern);
        // A directory of that name is left alone and ends in "File not found".
        if (exact && !exact->directory) names = {exact->name};
      }
    } catch (const std::exception& failure) {
      return tell(console_, failure.what());
    }
    if (names.empty()) return tell(console_, kFileNotFound);
    for (const std::string& name : names) {
      const std::string host = *files_.to_host(join_dos_path(selection->directory, name));
      // One failure does not stop the rest. unlink removes a link itself, not the file it points
      // to.
      if (::unlink(host.c_str()) != 0) tell(console_, "Access denied - " + name);
    }
  }

  // Says why a program could not be started, and records it for the caller.
  void not_started(std::string message) {
    // Told before the string is moved from.
    tell(console_, message);
    start_error_ = std::move(message);
  }

  void program(const std::string& word, const std::vector<std::string>& arguments,
               const Redirection& redirection) {
    // The steps go from harmless to lasting: an unknown command opens no files, and a missing
    // input file is noticed before the output file is created or emptied.
    const std::optional<std::string> found = find_program(files_, environment_, word);
    if (!found) return not_started(std::string(kBadCommand));
    const std::vector<std::string> argv = program_arguments(files_, *found, arguments);
    FileDescriptor input;
    FileDescriptor output;
    if (redirection.input) {
      const std::optional<std::string> host = host_path_of(files_, *redirection.input);
      if (host) input = FileDescriptor(::open(host->c_str(), O_RDONLY | O_CLOEXEC));
      if (input.get() < 0) return not_started(std::string(kFileNotFound));
    }
    if (redirection.output) {
      output = open_output(*redirection.output, redirection.append);
      if (output.get() < 0) {
        // Only recorded, as open_output has already shown the message; not_started would show it
        // twice.
        start_error_ = "File creation error";
        return;
      }
    }

    std::string failure;
    {
      // Held while the program runs and while a failed start is reported, which is why the message
      // is written directly and not through tell.
      HandOver terminal(console_);
      const SpawnResult result =
          spawn_and_wait(*found, argv, child_environment(environment_),
                         files_.host_current_directory(), {input.get(), output.get()});
      // Started is all that counts here; how the program ended is not looked at.
      if (result.started) return;
      const std::string name = base_name(*found);
      // ENOEXEC is the host's answer to a file whose format it cannot run, EACCES to one without
      // execute permission. A DOS program can meet either, so both get the same advice.
      if (result.error == ENOEXEC || result.error == EACCES) {
        failure = name +
                  " cannot be run on this system: it is not a program for this host. Set "
                  "COMSPEC to a command interpreter that can run it, such as a DOSBox script.";
      } else {
        failure = name + " cannot be started: " + std::strerror(result.error);
      }
      signals::write_all(STDERR_FILENO, failure + "\n");
    }
    start_error_ = std::move(failure);
  }

  FileSystem& files_;
  Console& console_;
  const std::map<std::string, std::string>& environment_;
  std::string& output_error_;
  std::string& start_error_;
};

}  // namespace

namespace detail {

void run_builtin(FileSystem& files, Console& console,
                 const std::map<std::string, std::string>& environment, std::string& output_error,
                 std::string& start_error, std::string_view command) {
  Builtin(files, console, environment, output_error, start_error).run(command);
}

}  // namespace detail

}  // namespace ravlo::dos
