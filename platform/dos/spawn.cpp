#include "platform/dos/interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dos/command_line.h"
#include "platform/dos/host_paths.h"
#include "platform/signals/signals.h"

extern char** environ;

namespace ravlo::dos {

namespace {

using detail::Token;

constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kFileNotFound = "File not found";

bool has_drive_prefix(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != name.npos; }

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  // Closes the descriptor now; returns 0, or the errno of a close that failed (a write that
  // the file system could only refuse at the end).
  int close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// While a child runs in the terminal, Ctrl+C and Ctrl+\ are the child's business: the
// launcher ignores them until the child has ended, as system() does.
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_interrupt_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
    // A SIGCHLD handler elsewhere must not reap the child before we wait for it.
    sigset_t child_ended;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &child_ended, &old_mask_);
  }
  ~IgnoreTerminalSignals() {
    ::sigaction(SIGINT, &old_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
  IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_quit_ {};
  sigset_t old_mask_{};
};

// Hands the terminal to whatever runs in this scope and takes it back afterwards, also when
// an error leaves the scope.
class HandOver {
 public:
  explicit HandOver(Console& console) : console_(console) { console_.hand_over(); }
  ~HandOver() { console_.take_back(); }
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

 private:
  Console& console_;
};

void tell(Console& console, std::string_view message) {
  HandOver terminal(console);
  signals::write_all(STDERR_FILENO, std::string(message) + "\n");
}

struct Redirection {
  std::optional<std::string> output;  // DOS path
  bool append = false;
  std::optional<std::string> input;  // DOS path
};

struct ParsedCommand {
  std::vector<std::string> words;
  Redirection redirection;
  std::string error;  // set when the line cannot be run as written
};

ParsedCommand parse(std::string_view command) {
  ParsedCommand parsed;
  const std::vector<Token> tokens = detail::tokenize(command);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::Kind::kWord) {
      parsed.words.push_back(token.text);
      continue;
    }
    if (token.kind == Token::Kind::kPipe) {
      parsed.error =
          "Pipes are not supported by the built-in interpreter; set COMSPEC to an interpreter "
          "that has them";
      return parsed;
    }
    if (i + 1 >= tokens.size() || tokens[i + 1].kind != Token::Kind::kWord) {
      parsed.error = "Syntax error";
      return parsed;
    }
    const std::string& target = tokens[++i].text;
    if (token.kind == Token::Kind::kInput) {
      parsed.redirection.input = target;
    } else {
      parsed.redirection.output = target;
      parsed.redirection.append = token.kind == Token::Kind::kAppend;
    }
  }
  return parsed;
}

// A directory and a pattern named by one DIR or DEL argument.
struct Selection {
  std::string directory;  // absolute DOS path
  std::string pattern;
};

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
  Selection selection{absolute->substr(0, std::max<std::size_t>(last, 3)),
                      absolute->substr(last + 1)};
  if (selection.pattern.empty()) selection.pattern = "*.*";
  return selection;
}

// The switches of one word such as "/B" or "/b/w", upper case, without their slashes.
std::vector<std::string> switches_of(std::string_view word) {
  std::vector<std::string> result;
  std::size_t start = 1;
  while (start <= word.size()) {
    std::size_t end = word.find('/', start);
    if (end == word.npos) end = word.size();
    std::string name(word.substr(start, end - start));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    result.push_back(name);
    start = end + 1;
  }
  return result;
}

std::string listing_line(const std::string& name, bool directory, const struct stat& status) {
  char date[32] = "";
  const std::time_t modified = status.st_mtime;
  std::tm local{};
  if (::localtime_r(&modified, &local)) std::strftime(date, sizeof date, "%Y-%m-%d  %H:%M", &local);
  char size[32];
  if (directory) {
    std::snprintf(size, sizeof size, "%14s", "<DIR>");
  } else {
    std::snprintf(size, sizeof size, "%14lld", static_cast<long long>(status.st_size));
  }
  std::string line = name;
  line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
  return line + size + "  " + date + "\n";
}

bool is_known_drive_path(const FileSystem& files, std::string_view word) {
  return has_drive_prefix(word) && files.drive(word[0]) != nullptr;
}

std::vector<std::string> path_directories(const FileSystem& files, const std::string& path) {
  // A DOS-style PATH separates with ';' and may name drives; a host PATH separates with ':'.
  const bool dos_style = path.find(';') != path.npos || has_drive_prefix(path);
  const char separator = dos_style ? ';' : ':';
  std::vector<std::string> directories;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(separator, start);
    if (end == path.npos) end = path.size();
    const std::string entry = path.substr(start, end - start);
    start = end + 1;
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
  if (name.find('.') == name.npos) candidates = {name + ".COM", name + ".EXE"};
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return std::nullopt;
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(listing)) {
    for (const std::string& candidate : candidates) {
      if (detail::equal_folded(entry->d_name, candidate)) entries.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  const std::string base = directory == "/" ? "" : directory;
  for (const std::string& candidate : candidates) {
    std::vector<std::string> matches;
    for (const std::string& entry : entries) {
      if (detail::equal_folded(entry, candidate)) matches.push_back(entry);
    }
    std::stable_partition(matches.begin(), matches.end(),
                          [&](const std::string& entry) { return entry == candidate; });
    for (const std::string& match : matches) {
      const std::string host = base + "/" + match;
      struct stat status {};
      if (::stat(host.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return host;
    }
  }
  return std::nullopt;
}

// The host path of a program, COMSPEC or a redirection target: a path starting with '/' is
// the host's own; anything else is a DOS path.
std::optional<std::string> host_path_of(const FileSystem& files, const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  return files.to_host(path);
}

// The program a command's first word names: a word with a directory (a DOS path, or a host
// path starting with '/') is looked for only there, any other in the current directory and
// then on PATH.
std::optional<std::string> find_program(const FileSystem& files,
                                        const std::map<std::string, std::string>& environment,
                                        const std::string& word) {
  if (word.empty()) return std::nullopt;
  const std::size_t last = word.find_last_of("\\/");
  if (last != word.npos || has_drive_prefix(word)) {
    const std::size_t name_start = last != word.npos ? last + 1 : 2;
    const std::string directory_part = word.substr(0, name_start);
    const std::string name = word.substr(name_start);
    if (name.empty()) return std::nullopt;
    const std::optional<std::string> directory = directory_part == "/"
                                                     ? std::optional<std::string>("/")
                                                     : host_path_of(files, directory_part);
    if (!directory) return std::nullopt;
    return find_in_directory(*directory, name);
  }
  if (auto found = find_in_directory(files.host_current_directory(), word)) return found;
  const auto path = environment.find("PATH");
  if (path == environment.end()) return std::nullopt;
  for (const std::string& directory : path_directories(files, path->second)) {
    if (auto found = find_in_directory(directory, word)) return found;
  }
  return std::nullopt;
}

// A program's arguments (its own path first) as it gets them: each DOS path on a known drive
// as its host path, every other word as it is.
std::vector<std::string> program_arguments(const FileSystem& files, const std::string& program,
                                           const std::vector<std::string>& words) {
  std::vector<std::string> argv{program};
  for (const std::string& word : words) {
    argv.push_back(is_known_drive_path(files, word) ? files.to_host(word).value_or(word) : word);
  }
  return argv;
}

// True for a first word that the built-in interpreter carries out itself, as Builtin::run
// tells them ("DIR/B" is DIR with its switch written against it).
bool is_builtin(std::string_view first) {
  const std::size_t slash = first.find('/');
  if (slash != first.npos && slash > 0 && detail::equal_folded(first.substr(0, slash), "DIR"))
    return true;
  return detail::equal_folded(first, "DIR") || detail::equal_folded(first, "DEL") ||
         detail::equal_folded(first, "ERASE") || detail::equal_folded(first, "CLS");
}

struct ChildFiles {
  int input = -1;
  int output = -1;
};

struct SpawnResult {
  bool started = false;
  int error = 0;  // errno of the step that failed
};

// Starts `program` with `arguments` (arguments[0] included) in `directory` and waits for it.
// Everything the child needs is prepared before the fork, so that the child only calls
// functions that are safe between fork and exec.
SpawnResult spawn_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           const std::string& directory, ChildFiles files) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {false, errno};
  FileDescriptor report_read(report[0]);
  FileDescriptor report_write(report[1]);

  signals::note_inherited_dispositions();  // before the interrupts are ignored for the wait
  IgnoreTerminalSignals ignore_while_waiting;
  // No handler of ours may run in the child, and a signal that ends us must know the child
  // from the moment it exists: everything is blocked across the fork.
  sigset_t everything;
  sigset_t before_fork;
  sigfillset(&everything);
  ::pthread_sigmask(SIG_BLOCK, &everything, &before_fork);
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before_fork, nullptr);
    return {false, error};
  }
  if (child == 0) {
    // The game starts with the dispositions Ravlo was started with: an interrupt it may
    // handle, a hang-up ignored under nohup.
    signals::reset_in_child();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int failure = 0;
    if (files.input >= 0 && ::dup2(files.input, STDIN_FILENO) < 0) failure = errno;
    if (!failure && files.output >= 0 && ::dup2(files.output, STDOUT_FILENO) < 0) failure = errno;
    if (!failure && ::chdir(directory.c_str()) != 0) failure = errno;
    if (!failure) {
      ::execve(program.c_str(), argv.data(), envp.data());
      failure = errno;
    }
    while (::write(report[1], &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  signals::child_started(child);
  ::pthread_sigmask(SIG_SETMASK, &before_fork, nullptr);
  report_write.reset();
  int failure = 0;
  ssize_t got;
  while ((got = ::read(report_read.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  // Waits without reaping first, so that the child's number stays its own until the record
  // of it is cleared: a signal meanwhile can only reach this child.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  signals::child_ended();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) return {false, failure};
  return {true, 0};
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

CommandTooLong::CommandTooLong(std::size_t length, std::size_t limit)
    : std::runtime_error("The command is " + std::to_string(length) +
                         " characters long; the command interpreter takes at most " +
                         std::to_string(limit)),
      length_(length),
      limit_(limit) {}

Interpreter::Interpreter(FileSystem& files, Console& console,
                         std::map<std::string, std::string> environment)
    : files_(files), console_(console), environment_(std::move(environment)) {}

std::map<std::string, std::string> Interpreter::host_environment() {
  std::map<std::string, std::string> environment;
  for (const char* name : {"COMSPEC", "PATH"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

namespace {

std::optional<std::string> comspec_of(const std::map<std::string, std::string>& environment) {
  const auto found = environment.find("COMSPEC");
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// The host path of the interpreter COMSPEC names, when that is a regular file.
std::optional<std::string> comspec_program(const FileSystem& files, const std::string& comspec) {
  const std::optional<std::string> program = host_path_of(files, comspec);
  struct stat status {};
  if (!program || ::stat(program->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return program;
}

std::string comspec_not_found(const std::string& comspec) {
  return "Cannot find the command interpreter " + comspec + " named by COMSPEC";
}

// The process's environment with the interpreter's own entries in place of its ones; an
// entry that the interpreter's table lacks (COMSPEC, PATH) is left out.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& own) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::string name(text.substr(0, text.find('=')));
    if (name == "COMSPEC" || name == "PATH" || own.contains(name)) continue;
    result.emplace_back(text);
  }
  for (const auto& [name, value] : own) result.push_back(name + "=" + value);
  return result;
}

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
    if (parsed.words.empty()) return;
    std::string first = parsed.words.front();
    // "DIR/B" is DIR with its switch written against it.
    if (const std::size_t slash = first.find('/');
        slash != first.npos && slash > 0 && detail::equal_folded(first.substr(0, slash), "DIR")) {
      parsed.words.insert(parsed.words.begin() + 1, first.substr(slash));
      first.resize(slash);
    }
    const std::vector<std::string> arguments(parsed.words.begin() + 1, parsed.words.end());
    if (detail::equal_folded(first, "DIR")) return dir(arguments, parsed.redirection);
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
      if (output.get() < 0) return;
    }

    std::string listing;
    std::string error;
    bool nothing_found = false;
    const std::optional<Selection> selection = select(files_, argument, true);
    if (!selection) {
      error = "Invalid drive";
    } else {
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
      if (const int closing = output.close(); !failure) failure = closing;
      if (failure) {
        output_error_ = std::strerror(failure);
        tell(console_, "Cannot write " + *redirection.output + " - " + output_error_);
      }
      if (!error.empty()) tell(console_, error);
      return;
    }
    if (nothing_found) error = kFileNotFound;
    HandOver terminal(console_);
    signals::write_all(STDOUT_FILENO, listing);
    if (!error.empty()) signals::write_all(STDERR_FILENO, error + "\n");
  }

  using Entries = std::vector<detail::Entry>;

  Entries matching_entries(const Selection& selection) const {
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
    if (name.empty() || has_wildcard(name) || name.front() == '.' ||
        name.find_first_of("\\/") != name.npos) {
      return std::nullopt;
    }
    struct stat status {};
    const std::string host = (host_directory == "/" ? "" : host_directory) + "/" + name;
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
    const Drive* drive = files_.drive(letter);
    std::string listing = std::string("\n Volume in drive ") + letter;
    listing += drive->volume.empty() ? " has no label\n" : " is " + drive->volume + "\n";
    listing += " Directory of " + selection.directory + "\n\n";
    if (entries.empty()) return listing;
    long long bytes = 0;
    int file_count = 0;
    const std::string host_directory = *files_.to_host(selection.directory);
    for (const auto& [name, directory] : entries) {
      struct stat status {};
      ::stat((host_directory == "/" ? "/" + name : host_directory + "/" + name).c_str(), &status);
      listing += listing_line(name, directory, status);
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
    int failure = ENOENT;
    FileDescriptor output;
    if (host) {
      const int flags =
          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : 0);
      output = FileDescriptor(::open(host->c_str(), flags, 0666));
      failure = output.get() < 0 ? errno : 0;
    }
    struct stat status {};
    if (!failure && ::fstat(output.get(), &status) != 0) failure = errno;
    if (!failure && !append && S_ISREG(status.st_mode) && ::ftruncate(output.get(), 0) != 0)
      failure = errno;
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
      if (has_wildcard(selection->pattern)) {
        names = files_.files(selection->directory, selection->pattern);
      } else {
        files_.check_ready(selection->directory.front());
        const auto exact = exact_entry(*files_.to_host(selection->directory), selection->pattern);
        if (exact && !exact->directory) names = {exact->name};
      }
    } catch (const std::exception& failure) {
      return tell(console_, failure.what());
    }
    if (names.empty()) return tell(console_, kFileNotFound);
    for (const std::string& name : names) {
      const std::string host = *files_.to_host(join_dos_path(selection->directory, name));
      if (::unlink(host.c_str()) != 0) tell(console_, "Access denied - " + name);
    }
  }

  // Says why a program could not be started, and records it for the caller.
  void not_started(std::string message) {
    tell(console_, message);
    start_error_ = std::move(message);
  }

  void program(const std::string& word, const std::vector<std::string>& arguments,
               const Redirection& redirection) {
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
        start_error_ = "File creation error";
        return;
      }
    }

    std::string failure;
    {
      HandOver terminal(console_);
      const SpawnResult result =
          spawn_and_wait(*found, argv, child_environment(environment_),
                         files_.host_current_directory(), {input.get(), output.get()});
      if (result.started) return;
      const std::string name = base_name(*found);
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

void Interpreter::run(std::string_view command) {
  if (command.size() > limit()) throw CommandTooLong(command.size(), limit());
  output_error_.clear();
  start_error_.clear();
  const std::optional<std::string> comspec = comspec_of(environment_);
  if (!comspec)
    return Builtin(files_, console_, environment_, output_error_, start_error_).run(command);

  const std::optional<std::string> program = comspec_program(files_, *comspec);
  if (!program) throw InterpreterFailed(comspec_not_found(*comspec));
  SpawnResult result;
  {
    HandOver terminal(console_);
    result = spawn_and_wait(*program, {*program, "/C", std::string(command)},
                            child_environment(environment_), files_.host_current_directory(), {});
  }
  if (!result.started)
    throw InterpreterFailed("Cannot start the command interpreter " + *comspec + ": " +
                            std::strerror(result.error));
}

bool Interpreter::names_files_exactly() const { return !comspec_of(environment_); }

std::optional<ProgramStart> Interpreter::program_start(std::string_view command,
                                                       std::string& problem) const {
  const std::string directory = files_.host_current_directory();
  if (const std::optional<std::string> comspec = comspec_of(environment_)) {
    const std::optional<std::string> program = comspec_program(files_, *comspec);
    if (!program) {
      problem = comspec_not_found(*comspec);
      return std::nullopt;
    }
    return ProgramStart{*program, {*program, "/C", std::string(command)}, directory};
  }
  const ParsedCommand parsed = parse(command);
  if (!parsed.error.empty()) {
    problem = parsed.error;
    return std::nullopt;
  }
  const Redirection& redirection = parsed.redirection;
  if (redirection.input || redirection.output) {
    problem = "a command with a redirection is not one program's start";
    return std::nullopt;
  }
  if (parsed.words.empty() || is_builtin(parsed.words.front())) {
    problem = "the command is not a program's start";
    return std::nullopt;
  }
  const std::optional<std::string> found = find_program(files_, environment_, parsed.words.front());
  if (!found) {
    problem = std::string(kBadCommand);
    return std::nullopt;
  }
  return ProgramStart{
      *found,
      program_arguments(files_, *found,
                        std::vector<std::string>(parsed.words.begin() + 1, parsed.words.end())),
      directory};
}

namespace {

// A word for sh in single quotes, which keep every byte as it is but the single quote itself.
std::string sh_quoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string shell_line(const ProgramStart& start) {
  std::string line = "(cd ";
  line += sh_quoted(start.directory);
  line += " && exec";
  for (const std::string& argument : start.arguments) {
    line += ' ';
    line += sh_quoted(argument);
  }
  return line + ")";
}

std::size_t Interpreter::limit() const {
  if (comspec_of(environment_)) return kComspecLimit;
  // Without COMSPEC the command's words become one program's arguments: keep well inside
  // the host's room for them, and within the longest single argument it takes.
  constexpr std::size_t kLongestArgument = 131072;
  const long room = ::sysconf(_SC_ARG_MAX);
  if (room <= 0) return kLongestArgument;
  return std::min<std::size_t>(static_cast<std::size_t>(room) / 2, kLongestArgument);
}

}  // namespace ravlo::dos
