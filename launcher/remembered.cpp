#include "launcher/remembered.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "common/main_wads.h"
#include "launcher/invocation.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/quoting.h"
#include "platform/forms/form.h"
#include "platform/forms/text.h"
#include "platform/signals/signals.h"

namespace ravlo::program {
namespace {

using forms::Control;
using forms::Event;
using forms::Form;
using forms::Kind;

constexpr std::string_view kHeader = "ravlo-remembered 1";
constexpr std::size_t kLargestFile = 64 * 1024;  // far more than any real set of choices

// The extra-WAD dialog's slots, and the About window's button of each game.
constexpr std::string_view kWadForm = "ADDFILE";
constexpr int kFirstWadSlot = 3;  // Label3 ... Label15
constexpr int kLastWadSlot = 15;
constexpr std::string_view kEmptySlot = "None";
constexpr std::string_view kGameForm = "GETVER";
constexpr std::string_view kMainWindow = "RAVLO";
constexpr std::string_view kGameLabel = "check";
constexpr std::pair<std::string_view, std::string_view> kGameButtons[] = {
    {"DOOM", "DOOMBUT"},
    {"DOOM II", "DOOMIIBUT"},
};
constexpr std::string_view kFinishCaption = "&Finished";

std::string wad_slot(int slot) { return "Label" + std::to_string(slot); }

// What is kept of a control of this kind; empty for kinds that hold no setting.
std::string_view kept_kind(Kind kind) {
  switch (kind) {
    case Kind::kCheckBox:
    case Kind::kOptionButton:
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      return "value";
    case Kind::kListBox:
      return "item";
    case Kind::kTextBox:
      return "text";
    case Kind::kDriveList:
      return "drive";
    case Kind::kDirList:
      return "path";
    case Kind::kFileList:
      return "file";
    default:
      return "";
  }
}

// A value stays on its line: control characters and "%" are written as "%XX".
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= text.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

// The first word of `line` and the rest after one blank.
std::pair<std::string_view, std::string_view> split_word(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

std::optional<int> whole_number(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return number;
}

std::string error_text(int error) { return std::strerror(error); }

// Creates `path` and the directories above it that are missing, private to the user.
bool make_directories(const std::string& path, std::string& problem) {
  for (std::size_t slash = 1; slash <= path.size(); ++slash) {
    if (slash != path.size() && path[slash] != '/') continue;
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      problem = "cannot make the directory " + prefix + ": " + error_text(errno);
      return false;
    }
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    problem = path + " is not a directory";
    return false;
  }
  return true;
}

// A short, stable, file-name-safe token for a directory path (FNV-1a, 64 bits).
std::string path_token(std::string_view path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The last part of a directory path, for a person looking at the file names.
std::string readable_part(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string part;
  for (const char c : last.substr(0, 32)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    part += plain || c == '-' || c == '_' ? c : '_';
  }
  return part.empty() ? "root" : part;
}

// A file or directory named by a DOS path (or a name in the current directory) exists.
bool exists_as(const dos::FileSystem& files, std::string_view dos_path, bool directory) {
  const std::optional<std::string> absolute = files.absolute(dos_path);
  if (!absolute) return false;
  const std::optional<std::string> host = files.to_host(*absolute);
  if (!host) return false;
  struct stat status {};
  if (::stat(host->c_str(), &status) != 0) return false;
  return directory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

// The row of a list that shows exactly `text`, or -1.
int row_of(const Control& list, std::string_view text) {
  const forms::RowTexts& rows = list.rows().items;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row] == text) return static_cast<int>(row);
  }
  return -1;
}

// The order in which the kinds are put back; see restore_choices.
int restore_phase(Kind kind) {
  switch (kind) {
    case Kind::kDriveList:
      return 0;
    case Kind::kDirList:
      return 1;
    case Kind::kCheckBox:
    case Kind::kOptionButton:
      return 2;
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      return 3;
    case Kind::kTextBox:
      return 4;
    default:  // list boxes and file lists: their rows are in place by now
      return 5;
  }
}

struct Restorer {
  forms::Registry& registry;
  std::vector<std::string> notes;
  std::set<const Form*> replayed;        // forms whose selected option button was chosen again
  std::set<const Form*> lost_directory;  // its files are gone with it: said once

  void drive(Control& list, std::string_view text) {
    const dos::FileSystem& files = registry.files();
    const char letter = text.empty() ? '\0' : text.front();
    if (files.drive(letter) == nullptr) {
      notes.push_back("the remembered drive " + std::string(text) + " is gone; left out");
      return;
    }
    try {
      files.check_ready(letter);
    } catch (const dos::DriveNotReady&) {
      // Setting it would ask about a drive that is not ready: that is for the user to do.
      notes.push_back("the remembered drive " + std::string(text) + " is not ready; left out");
      return;
    }
    list.set_drive(text);
  }

  // A directory that is gone or cannot be read takes the file chosen in it along: the file
  // list shows another directory then, whose file of the same name the user never chose.
  void path(Control& list, std::string_view dos_path) {
    if (!exists_as(registry.files(), dos_path, true)) {
      lost_directory.insert(&list.form());
      notes.push_back("the remembered directory " + std::string(dos_path) + " is gone; left out");
      return;
    }
    try {
      list.set_path(dos_path);
    } catch (const dos::Unreachable&) {
      lost_directory.insert(&list.form());
      notes.push_back("the remembered directory " + std::string(dos_path) +
                      " cannot be read; left out");
    }
  }

  // A list box's rows come from an option button's click (an episode's maps): when the
  // remembered item is not there and the selected option button was chosen again before
  // the choices were saved, it is chosen again now.
  void item(Control& list, std::string_view text) {
    int row = row_of(list, text);
    Form& form = list.form();
    if (row < 0 && !replayed.contains(&form)) {
      replayed.insert(&form);
      for (int n = 1; n < form.control_count(); ++n) {
        if (form[n].kind() == Kind::kOptionButton && form[n].value() == 1) {
          form.raise(form[n], Event::kClick);
          break;
        }
      }
      row = row_of(list, text);
    }
    if (row >= 0) list.set_list_index(row);
  }

  void file(Control& list, std::string_view name) {
    if (lost_directory.contains(&list.form())) return;  // said with its directory
    const int row = row_of(list, name);
    if (row >= 0) {
      list.set_list_index(row);
    } else {
      notes.push_back("the remembered file " + dos::join_dos_path(list.path(), name) +
                      " is gone; left out");
    }
  }

  void put_back(Control& control, const RememberedControl& kept) {
    switch (control.kind()) {
      case Kind::kCheckBox:
      case Kind::kHScrollBar:
      case Kind::kVScrollBar:
        control.set_value(*whole_number(kept.value));
        break;
      case Kind::kOptionButton:
        if (*whole_number(kept.value) == 1) control.set_value(1);
        break;
      case Kind::kTextBox:
        control.set_text(kept.value);
        break;
      case Kind::kDriveList:
        drive(control, kept.value);
        break;
      case Kind::kDirList:
        path(control, kept.value);
        break;
      case Kind::kListBox:
        item(control, kept.value);
        break;
      case Kind::kFileList:
        file(control, kept.value);
        break;
      default:
        break;
    }
  }

  void wads(const std::vector<std::string>& kept) {
    Form& addfile = registry.form(kWadForm);
    int slot = kFirstWadSlot;
    for (const std::string& wad : kept) {
      if (slot > kLastWadSlot) break;
      // A hand-made file gets no further than the add button would have let it.
      const std::string_view file = std::string_view(wad).substr(wad.find_last_of('\\') + 1);
      if (is_main_wad(file) || !dos::command_word(wad)) {
        notes.push_back("the remembered WAD " + wad + " cannot be added; left out");
        continue;
      }
      if (!exists_as(registry.files(), wad, false)) {
        notes.push_back("the remembered WAD " + wad + " is gone; left out");
        continue;
      }
      addfile[wad_slot(slot++)].set_caption(wad);
    }
  }
};

// The control a remembered line names, when its form is among `form_names` (the defined
// ones, in upper case), and it exists and holds that kind of setting with a value of the
// right shape.
Control* named_control(forms::Registry& registry, const std::set<std::string>& form_names,
                       const RememberedControl& kept) {
  if (!form_names.contains(forms::upper_ascii(kept.form))) return nullptr;
  Control* control = registry.form(kept.form).find(kept.control);
  if (control == nullptr || kept_kind(control->kind()) != kept.kind) return nullptr;
  if (kept.kind == "value") {
    const std::optional<int> number = whole_number(kept.value);
    if (!number) return nullptr;
    if (control->kind() == Kind::kCheckBox && *number != 0 && *number != 1) return nullptr;
  }
  return control;
}

}  // namespace

std::string remembered_text(const Remembered& remembered, std::string_view game_directory,
                            std::string_view name) {
  std::string text = "# Ravlo's choices for one game directory, saved by 'ravlo --remember" +
                     (name == kDefaultMemoryName ? std::string() : "=" + std::string(name)) +
                     "' when the game was run.\n"
                     "# Each 'control' line is: form, control, what is kept, its value.\n";
  text += std::string(kHeader) + "\n";
  text += "directory " + escaped(game_directory) + "\n";
  text += "name " + escaped(name) + "\n";
  if (!remembered.game.empty()) text += "game " + escaped(remembered.game) + "\n";
  for (const RememberedControl& kept : remembered.controls) {
    text += "control " + kept.form + " " + kept.control + " " + kept.kind + " " +
            escaped(kept.value) + "\n";
  }
  for (const std::string& wad : remembered.wads) text += "wad " + escaped(wad) + "\n";
  return text;
}

std::optional<Remembered> parse_remembered(std::string_view text, std::string_view game_directory,
                                           std::string_view name, std::string& problem) {
  Remembered remembered;
  bool header = false;
  bool directory = false;
  bool named = false;
  int line_number = 0;
  const auto malformed = [&](std::string_view what) {
    problem = "line " + std::to_string(line_number) + " " + std::string(what);
    return std::nullopt;
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      ++line_number;
      return malformed("is cut off");  // every line Ravlo writes ends with a newline
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    if (!header) {
      if (line != kHeader) {
        problem = "is not a file of Ravlo's remembered choices";
        return std::nullopt;
      }
      header = true;
      continue;
    }
    const auto [word, rest] = split_word(line);
    const std::optional<std::string> value = unescaped(rest);
    if (!value) return malformed("holds a broken %-escape");
    if (word == "directory") {
      if (*value != game_directory) {
        problem = "belongs to the game directory " + *value + ", not this one";
        return std::nullopt;
      }
      directory = true;
    } else if (word == "name") {
      if (*value != name) {
        problem = "holds the choices named '" + *value + "', not these";
        return std::nullopt;
      }
      named = true;
    } else if (word == "game") {
      if (*value != "DOOM" && *value != "DOOM II") return malformed("names no game Ravlo knows");
      remembered.game = *value;
    } else if (word == "control") {
      const auto [form, after_form] = split_word(rest);
      const auto [control, after_control] = split_word(after_form);
      const auto [kind, kept] = split_word(after_control);
      const std::optional<std::string> kept_value = unescaped(kept);
      if (form.empty() || control.empty() || kind.empty() || !kept_value) {
        return malformed("is not 'control FORM CONTROL WHAT VALUE'");
      }
      remembered.controls.push_back(
          {std::string(form), std::string(control), std::string(kind), *kept_value});
    } else if (word == "wad") {
      if (value->empty() || value == kEmptySlot) return malformed("names no WAD");
      remembered.wads.push_back(*value);
    } else {
      return malformed("is not understood");
    }
  }
  if (!header) {
    problem = "is empty";
    return std::nullopt;
  }
  if (!directory || !named) {
    problem = "does not say for which directory and name it is";
    return std::nullopt;
  }
  return remembered;
}

std::optional<MemoryFile> MemoryFile::for_current_directory(std::string name,
                                                            std::string& problem) {
  char* real = ::realpath(".", nullptr);
  if (real == nullptr) {
    problem = "the current directory has no path (" + error_text(errno) + ")";
    return std::nullopt;
  }
  const std::string game_directory = real;
  std::free(real);
  std::string state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    state = xdg;  // a relative XDG_STATE_HOME is not to be used, as other programs ignore it
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      problem = "neither XDG_STATE_HOME nor HOME names a directory to keep them in";
      return std::nullopt;
    }
    state = std::string(home) + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return MemoryFile(state + "/ravlo", game_directory, std::move(name));
}

MemoryFile::MemoryFile(std::string state_directory, std::string game_directory, std::string name)
    : state_directory_(std::move(state_directory)),
      game_directory_(std::move(game_directory)),
      name_(std::move(name)) {
  path_ = state_directory_ + "/" + readable_part(game_directory_) + "." +
          path_token(game_directory_) + "." + name_;
}

std::optional<Remembered> MemoryFile::read(std::string& problem) const {
  // Not blocking on the open, so that a FIFO in its place cannot hold up the start.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    problem = errno == ENOENT ? "nothing remembered as '" + name_ + "' for this directory yet"
                              : "cannot read " + path_ + ": " + error_text(errno);
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = path_ + " is not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  const int error = signals::read_up_to(fd, kLargestFile + 1, text);
  ::close(fd);
  if (error != 0) {
    problem = "cannot read " + path_ + ": " + error_text(error);
    return std::nullopt;
  }
  if (text.size() > kLargestFile) {
    problem = path_ + " is too large to be Ravlo's remembered choices";
    return std::nullopt;
  }
  std::string what;
  std::optional<Remembered> remembered = parse_remembered(text, game_directory_, name_, what);
  if (!remembered) problem = path_ + " " + what;
  return remembered;
}

bool MemoryFile::write(const Remembered& remembered, std::string& problem) const {
  if (!make_directories(state_directory_, problem)) return false;
  const std::string text = remembered_text(remembered, game_directory_, name_);
  // Each save writes a new file of its own beside the old one, made new under a name no
  // other save takes (mkostemp: O_EXCL, never through a link, private to the user), so that
  // two Ravlos saving at once each put only their own complete file in place, the later
  // one last. "~" has no place in a name, so the new file can never be another name's
  // choices.
  std::string fresh = path_ + "~new-XXXXXX";
  const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot make a new file beside " + path_ + ": " + error_text(errno);
    return false;
  }
  int failure = signals::write_all(fd, text);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    problem = "cannot write " + fresh + ": " + error_text(failure);
    ::unlink(fresh.c_str());
    return false;
  }
  if (::rename(fresh.c_str(), path_.c_str()) != 0) {
    problem = "cannot put " + fresh + " in place: " + error_text(errno);
    ::unlink(fresh.c_str());
    return false;
  }
  // The rename itself is kept only once the directory is on the disk.
  const int directory = ::open(state_directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  failure = directory < 0 ? errno : 0;
  if (directory >= 0 && ::fsync(directory) != 0 && errno != EINVAL) failure = errno;
  if (directory >= 0) ::close(directory);
  if (failure != 0) {
    problem = "cannot sync " + state_directory_ +
              " after the new file was put in place: " + error_text(failure);
    return false;
  }
  return true;
}

bool MemoryFile::remove(std::string& problem) const {
  if (::unlink(path_.c_str()) == 0) return true;
  problem = errno == ENOENT ? "nothing is remembered as '" + name_ + "' for this directory"
                            : "cannot remove " + path_ + ": " + error_text(errno);
  return false;
}

Remembered collect_choices(forms::Registry& registry) {
  Remembered remembered;
  if (registry.loaded(kMainWindow)) {
    const std::string& game = registry.form(kMainWindow)[kGameLabel].caption();
    for (const auto& [name, button] : kGameButtons) {
      if (game == name) remembered.game = game;
    }
  }
  for (const std::string& form_name : registry.form_names()) {
    if (!registry.loaded(form_name)) continue;  // still as designed: nothing to keep
    Form& form = registry.form(form_name);
    for (int n = 1; n < form.control_count(); ++n) {
      const Control& control = form[n];
      const std::string_view kind = kept_kind(control.kind());
      // A control the user cannot change shows what the others make of it.
      if (kind.empty() || !control.enabled()) continue;
      std::string value;
      switch (control.kind()) {
        case Kind::kOptionButton:
          if (control.value() != 1) continue;  // the selected one says it all
          value = "1";
          break;
        case Kind::kCheckBox:
        case Kind::kHScrollBar:
        case Kind::kVScrollBar:
          value = std::to_string(control.value());
          break;
        case Kind::kListBox:
          if (control.list_index() < 0) continue;
          value = control.selected_text();
          break;
        case Kind::kTextBox:
          value = control.selected_text();
          break;
        case Kind::kDriveList:
          value = control.drive();
          break;
        case Kind::kDirList:
          value = control.path();
          break;
        case Kind::kFileList:
          value = control.file_name();
          if (value.empty()) continue;
          break;
        default:
          continue;
      }
      remembered.controls.push_back({form.name(), control.name(), std::string(kind), value});
    }
  }
  if (registry.loaded(kWadForm)) {
    Form& addfile = registry.form(kWadForm);
    for (int slot = kFirstWadSlot; slot <= kLastWadSlot; ++slot) {
      const std::string& caption = addfile[wad_slot(slot)].caption();
      if (caption != kEmptySlot) remembered.wads.push_back(caption);
    }
  }
  return remembered;
}

void focus_remembered_game(forms::Registry& registry, const Remembered& remembered) {
  for (const auto& [name, button] : kGameButtons) {
    if (remembered.game == name) {
      Form& about = registry.form(kGameForm);
      about.set_focus(about[button]);
    }
  }
}

std::vector<std::string> restore_choices(forms::Registry& registry, const Remembered& remembered) {
  // Every line is checked before anything changes, so that a file that does not fit these
  // forms is not half applied.
  const std::vector<std::string> names = registry.form_names();
  const std::set<std::string> form_names(names.begin(), names.end());
  std::vector<std::pair<Control*, const RememberedControl*>> controls;
  for (const RememberedControl& kept : remembered.controls) {
    Control* control = named_control(registry, form_names, kept);
    if (control == nullptr) {
      return {"the remembered " + kept.form + " " + kept.control + " " + kept.kind +
              " does not fit this Ravlo; nothing was put back"};
    }
    controls.emplace_back(control, &kept);
  }
  std::set<const Form*> visible_before;
  for (const Form* form : registry.z_order()) visible_before.insert(form);

  Restorer restorer{registry, {}, {}, {}};
  for (int phase = 0; phase <= 5; ++phase) {
    for (const auto& [control, kept] : controls) {
      if (restore_phase(control->kind()) == phase) restorer.put_back(*control, *kept);
    }
  }
  restorer.wads(remembered.wads);

  // The dialogs that the check boxes opened are finished as the user would finish them,
  // the last opened first, then put away with every form they opened in turn.
  std::vector<Form*> opened;
  for (Form* form : registry.z_order()) {
    if (!visible_before.contains(form)) opened.insert(opened.begin(), form);
  }
  for (Form* form : opened) {
    if (!form->visible()) continue;
    for (int n = 1; n < form->control_count(); ++n) {
      Control& button = (*form)[n];
      if (button.kind() == Kind::kCommandButton && button.caption() == kFinishCaption) {
        form->raise(button, Event::kClick);
        break;
      }
    }
  }
  const std::vector<Form*> now_visible = registry.z_order();
  for (Form* form : now_visible) {
    if (!visible_before.contains(form)) form->hide();
  }
  if (!registry.z_order().empty()) registry.z_order().back()->show();
  return restorer.notes;
}

}  // namespace ravlo::program
