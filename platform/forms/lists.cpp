// The list-like controls: list box, file list, directory list and the drive list with its
// drop-down; what each keeps, how it is said and how it looks.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/kind.h"
#include "platform/forms/look.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

namespace {

int clamp_top(const ListRows& rows, int visible) {
  const int count = static_cast<int>(rows.items.size());
  return std::clamp(rows.top, 0, std::max(0, count - visible));
}

// "C:\home\ann" -> {"C:\", "home", "ann"}.
std::vector<std::string> path_chain(const std::string& path) {
  std::vector<std::string> chain;
  if (path.size() < 3) return {path};
  chain.push_back(path.substr(0, 3));
  std::size_t start = 3;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) chain.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return chain;
}

// The directory of row `row` of a directory list's open chain: the root and the `row`
// directories below it on the way to `path`.
std::string chain_directory(const std::string& path, int row) {
  const std::vector<std::string> chain = path_chain(path);
  std::string directory = chain.front();
  for (int i = 1; i <= row; ++i)
    directory = join_path(directory, chain[static_cast<std::size_t>(i)]);
  return directory;
}

bool starts_with_folded(const std::string& text, char32_t wanted) {
  if (text.empty()) return false;
  // The first character alone; a UTF-8 character is at most four bytes.
  const std::u32string first = decode_utf8(std::string_view(text).substr(0, 4));
  return fold_case(first.front()) == wanted;
}

// The first row in [from, to) that starts with `wanted` (folded), or -1. The rows from
// `sorted_from` on are in case-blind order (file names, subdirectories), so there the rows
// that start with one ASCII letter stand together and a binary search finds them in a list
// of any length; other rows, and any row for a letter beyond ASCII (which that order does
// not fold), are looked at one by one.
int first_row_starting(const std::vector<std::string>& items, int from, int to, int sorted_from,
                       char32_t wanted) {
  const bool ascii = wanted < 0x80;
  for (int row = from; row < (ascii ? std::min(to, sorted_from) : to); ++row) {
    if (starts_with_folded(items[static_cast<std::size_t>(row)], wanted)) return row;
  }
  from = std::max(from, sorted_from);
  if (!ascii || from >= to) return -1;
  // A row's first byte, folded; a byte beyond ASCII stays beyond every ASCII letter.
  const auto first_key = [](const std::string& text) {
    return text.empty() ? -1 : static_cast<int>(fold_case(static_cast<unsigned char>(text[0])));
  };
  const auto begin = items.begin() + from;
  const auto end = items.begin() + to;
  const auto found = std::partition_point(begin, end, [&](const std::string& text) {
    return first_key(text) < static_cast<int>(wanted);
  });
  if (found == end || first_key(*found) != static_cast<int>(wanted)) return -1;
  return static_cast<int>(found - items.begin());
}

}  // namespace

RowTexts::RowTexts() {
  static const auto none = std::make_shared<const std::vector<std::string>>();
  texts_ = none;
}

RowTexts::RowTexts(std::vector<std::string> texts)
    : own_(std::make_shared<std::vector<std::string>>(std::move(texts))) {
  texts_ = own_;
}

RowTexts::RowTexts(std::shared_ptr<const std::vector<std::string>> shared)
    : texts_(std::move(shared)) {
  if (!texts_) *this = RowTexts();
}

RowTexts& RowTexts::operator=(const RowTexts& other) {
  texts_ = other.texts_;
  own_.reset();  // a copy is shared until it changes
  return *this;
}

std::vector<std::string>& RowTexts::own() {
  // Changed in place only while no copy shares them (own_ and texts_ are two holders).
  if (!own_ || own_.use_count() > 2) {
    own_ = std::make_shared<std::vector<std::string>>(*texts_);
    texts_ = own_;
  }
  return *own_;
}

void Control::add_item(std::string text, int position) {
  auto& items = rows_.items.own();
  const int count = list_count();
  if (position < 0 || position > count) position = count;
  items.insert(items.begin() + position, std::move(text));
  if (rows_.index >= position) ++rows_.index;
}

void Control::remove_item(int position) {
  if (position < 0 || position >= list_count()) throw std::out_of_range("Invalid list position");
  auto& items = rows_.items.own();
  items.erase(items.begin() + position);
  if (rows_.index == position) {
    rows_.index = -1;
  } else if (rows_.index > position) {
    --rows_.index;
  }
  rows_.top = clamp_top(rows_, visible_rows());
}

void Control::set_list_index(int index) {
  if (index < -1 || index >= list_count()) throw std::out_of_range("Invalid list index");
  if (index < 0) {
    rows_.index = -1;
    return;
  }
  move_list(rows_, index);
}

int Control::visible_rows() const {
  if (kind_ == Kind::kDriveList) return std::max(1, static_cast<int>(drop_.items.size()));
  return std::max(1, rect_.height - 2);
}

std::string Control::drive() const { return form_.registry().files().drive_text(drive_letter_); }

void Control::set_drive(std::string_view drive_text) {
  const Files& files = form_.registry().files();
  if (drive_text.empty() || !std::isalpha(static_cast<unsigned char>(drive_text.front())) ||
      !files.has_drive(drive_text.front())) {
    std::rethrow_exception(files.path_not_found("Invalid drive: " + std::string(drive_text)));
  }
  const char letter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(drive_text.front())));
  if (letter == drive_letter_) return;
  drive_letter_ = letter;
  raise(Event::kChange);
}

void Control::set_path(std::string_view path) {
  if (const std::exception_ptr unreachable = open_path(path)) std::rethrow_exception(unreachable);
}

std::exception_ptr Control::open_path(std::string_view path) {
  const Files& files = form_.registry().files();
  const std::optional<std::string> absolute = files.absolute(path);
  if (!absolute) return files.path_not_found("Path not found: " + std::string(path));
  if (kind_ == Kind::kDirList) {
    Files::Subdirectories listing = files.subdirectories(*absolute);
    if (listing.unreachable) return listing.unreachable;
    const bool changed = *absolute != path_;
    path_ = *absolute;
    rows_version_ = listing.version;
    rows_path_ = path_;
    drive_letter_ = path_.front();
    stale_ = false;
    keep_name_.clear();
    keep_row_ = -1;
    keep_top_ = 0;
    show_directory(listing.names);
    if (changed) raise(Event::kChange);
  } else if (kind_ == Kind::kFileList) {
    Files::FileNames listing = files.files(*absolute, pattern_);
    if (listing.unreachable) return listing.unreachable;
    path_ = *absolute;
    rows_version_ = listing.version;
    rows_path_ = path_;
    rows_pattern_ = pattern_;
    stale_ = false;
    keep_name_.clear();
    keep_top_ = 0;
    show_files(std::move(listing.names));
  } else {
    path_ = *absolute;
  }
  return nullptr;
}

void Control::set_pattern(std::string_view pattern) {
  if (pattern == pattern_) return;
  if (kind_ == Kind::kFileList && !stale_) keep_name_ = file_name();
  pattern_ = pattern;
  if (kind_ == Kind::kFileList) stale_ = true;
  keep_top_ = 0;
}

void Control::read_again() {
  // A drive list shows the drives as they are now; the mount table tells, no directory.
  if (kind_ == Kind::kDriveList) {
    const Files& files = form_.registry().files();
    files.refresh_drives();
    // A volume taken away while the form was hidden: the list goes to the current drive
    // (else the first one), and its change event takes the other lists there with it.
    const std::vector<char> letters = files.drive_letters();
    if (!files.has_drive(drive_letter_) && !letters.empty()) {
      const char current = files.current_drive();
      drive_letter_ = files.has_drive(current) ? current : letters.front();
      raise(Event::kChange);
    }
  }
  // The directory list beside may read the directory first: it is read for this pattern.
  if (kind_ == Kind::kFileList)
    form_.registry().files().expect_file_pattern(pattern_, form_.visible());
  // A directory deleted or renamed since it was shown: the list goes up to the nearest one
  // still there, as the user would, and its change event lets the form follow.
  if (kind_ == Kind::kDirList) {
    const std::optional<std::string> nearest = form_.registry().files().nearest_directory(path_);
    // One that cannot be read either leaves the list where it was, to be shown empty.
    if (nearest && *nearest != path_ && !open_path(*nearest)) return;
  }
  if ((kind_ != Kind::kDirList && kind_ != Kind::kFileList) || stale_) return;
  const int index = rows_.index;
  keep_name_.clear();
  keep_row_ = -1;
  if (kind_ == Kind::kFileList) {
    keep_name_ = file_name();
  } else if (index >= open_depth_) {
    keep_name_ = rows_.items[static_cast<std::size_t>(index)];
  } else {
    keep_row_ = index;
  }
  keep_top_ = rows_.top;
  stale_ = true;
}

std::string Control::file_name() const {
  if (kind_ != Kind::kFileList) return {};
  return selected_text();
}

void Control::read_directory() const {
  stale_ = false;
  const Files& files = form_.registry().files();
  // Rows made from a reading that still shows the directory are the rows it would give
  // again: a dialog shown again over an unchanged directory filters and sorts nothing.
  const bool same_list = rows_version_ && rows_path_ == path_ &&
                         (kind_ == Kind::kDirList || rows_pattern_ == pattern_);
  if (same_list && files.current_version(path_) == rows_version_) {
    if (kind_ == Kind::kDirList) {
      select_kept_directory_row();
    } else {
      show_files(rows_.items);
    }
    return;
  }
  rows_.items = RowTexts();  // the old rows go before the new ones come
  rows_version_.reset();
  // A directory that cannot be read shows an empty list; the user can move away from it.
  if (kind_ == Kind::kDirList) {
    Files::Subdirectories listing = files.subdirectories(path_);
    if (!listing.unreachable) rows_version_ = listing.version;
    show_directory(listing.names);
  } else {
    Files::FileNames listing = files.files(path_, pattern_);
    if (!listing.unreachable) rows_version_ = listing.version;
    show_files(std::move(listing.names));
  }
  rows_path_ = path_;
  rows_pattern_ = pattern_;
}

namespace {

// The row of `name` among rows that are in the listings' order from `from` on, or -1.
int sorted_row(const std::vector<std::string>& items, int from, const std::string& name,
               Files::NameOrder before) {
  if (name.empty()) return -1;
  const auto begin = items.begin() + std::min<std::ptrdiff_t>(from, std::ssize(items));
  const auto found = std::lower_bound(
      begin, items.end(), name,
      [before](const auto& a, const auto& b) { return before(a.c_str(), b.c_str()); });
  return found != items.end() && *found == name ? static_cast<int>(found - items.begin()) : -1;
}

}  // namespace

void Control::show_directory(const std::vector<std::string>& subdirectories) const {
  const std::vector<std::string> chain = path_chain(path_);
  std::vector<std::string> rows = chain;
  rows.insert(rows.end(), subdirectories.begin(), subdirectories.end());
  rows_.items = std::move(rows);
  open_depth_ = static_cast<int>(chain.size());
  select_kept_directory_row();
}

void Control::select_kept_directory_row() const {
  rows_.top = keep_top_;
  int selected =
      sorted_row(rows_.items.all(), open_depth_, keep_name_, form_.registry().files().before());
  if (selected < 0)
    selected = keep_row_ >= 0 && keep_row_ < open_depth_ ? keep_row_ : open_depth_ - 1;
  move_list(rows_, selected);
  keep_name_.clear();
  keep_row_ = -1;
  keep_top_ = 0;
}

void Control::show_files(RowTexts names) const {
  rows_.items = std::move(names);
  rows_.index = -1;
  rows_.top = keep_top_;
  rows_.top = clamp_top(rows_, visible_rows());
  const int kept = sorted_row(rows_.items.all(), 0, keep_name_, form_.registry().files().before());
  if (kept >= 0) move_list(rows_, kept);
  keep_name_.clear();
  keep_top_ = 0;
}

void Control::move_list(ListRows& rows, int index) const {
  const int count = static_cast<int>(rows.items.size());
  if (count == 0) {
    rows.index = -1;
    return;
  }
  rows.index = std::clamp(index, 0, count - 1);
  const int visible = &rows == &drop_ ? count : visible_rows();
  if (rows.index < rows.top) rows.top = rows.index;
  if (rows.index >= rows.top + visible) rows.top = rows.index - visible + 1;
  rows.top = clamp_top(rows, visible);
}

bool Control::list_key(ListRows& rows, const InputEvent& event) {
  const int count = static_cast<int>(rows.items.size());
  const int page = std::max(1, visible_rows() - 1);
  const int index = rows.index;
  switch (event.key) {
    case Key::kUp:
      move_list(rows, index < 0 ? 0 : index - 1);
      return true;
    case Key::kDown:
      move_list(rows, index < 0 ? 0 : index + 1);
      return true;
    case Key::kPageUp:
      move_list(rows, index < 0 ? 0 : index - page);
      return true;
    case Key::kPageDown:
      move_list(rows, index < 0 ? page : index + page);
      return true;
    case Key::kHome:
      move_list(rows, 0);
      return true;
    case Key::kEnd:
      move_list(rows, count - 1);
      return true;
    case Key::kChar: {
      if (event.alt || event.ctrl || event.ch <= U' ' || count == 0) return false;
      // Typing a letter goes to the next row that starts with it, round to the top.
      const char32_t wanted = fold_case(event.ch);
      const int sorted_from = &rows != &rows_            ? count
                              : kind_ == Kind::kFileList ? 0
                              : kind_ == Kind::kDirList  ? std::min(open_depth_, count)
                                                         : count;
      const int start = std::max(index, -1) + 1;
      int row = first_row_starting(rows.items.all(), start, count, sorted_from, wanted);
      if (row < 0) row = first_row_starting(rows.items.all(), 0, start, sorted_from, wanted);
      if (row >= 0) move_list(rows, row);
      return true;
    }
    default:
      return false;
  }
}

void Control::open_dir_row(int row) {
  if (row < 0 || row >= list_count()) return;
  const std::string target = row < open_depth_
                                 ? chain_directory(path_, row)
                                 : join_path(path_, rows_.items[static_cast<std::size_t>(row)]);
  // A directory that cannot be read (no permission, removed, its drive gone) is not opened:
  // the list stays where it was and the user hears a beep, rather than losing the program.
  if (open_path(target)) form_.registry().beep();
}

void Control::list_mouse(const InputEvent& event, bool /*captured*/) {
  const Rect at = screen_rect();
  const int visible = visible_rows();
  const int count = list_count();
  const int max_top = std::max(0, count - visible);
  if (event.action == MouseAction::kWheelUp || event.action == MouseAction::kWheelDown) {
    rows_.top =
        std::clamp(rows_.top + (event.action == MouseAction::kWheelUp ? -3 : 3), 0, max_top);
    return;
  }
  const int row = event.y - at.top - 1;
  const bool on_bar = count > visible && event.x == at.left + at.width - 1;
  if (on_bar && row >= 0 && row < visible) {
    if (event.action == MouseAction::kPress) {
      const int track = visible - 2;
      const int thumb = 1 + thumb_offset(rows_.top, 0, max_top, track);
      if (row == 0) {
        rows_.top = std::max(0, rows_.top - 1);
      } else if (row == visible - 1) {
        rows_.top = std::min(max_top, rows_.top + 1);
      } else if (row == thumb) {
        drag_grab_ = row;
      } else {
        rows_.top = std::clamp(rows_.top + (row < thumb ? -visible : visible), 0, max_top);
      }
    } else if (event.action == MouseAction::kMove && drag_grab_ >= 0 && visible > 3) {
      const int offset = std::clamp(row - 1, 0, visible - 3);
      rows_.top = (offset * max_top + (visible - 3) / 2) / (visible - 3);
    }
    if (event.action == MouseAction::kRelease) drag_grab_ = -1;
    return;
  }
  if (event.action == MouseAction::kRelease) {
    drag_grab_ = -1;
    return;
  }
  if (event.action == MouseAction::kMove && drag_grab_ >= 0) return;
  if (event.action != MouseAction::kPress && event.action != MouseAction::kMove) return;
  if (event.action == MouseAction::kMove && kind_ == Kind::kDirList) return;
  if (row < 0 || row >= visible || rows_.top + row >= count) return;
  move_list(rows_, rows_.top + row);
  if (kind_ == Kind::kDirList && event.double_click) open_dir_row(rows_.index);
}

bool Control::drive_key(const InputEvent& event) {
  if (!dropped_) {
    const bool opens = event.key == Key::kEnter || (event.key == Key::kChar && event.ch == U' ') ||
                       event.key == Key::kDown || event.key == Key::kUp;
    if (!opens) return false;
    activate();
    return true;
  }
  switch (event.key) {
    case Key::kEscape:
    case Key::kTab:
    case Key::kBackTab:
      dropped_ = false;
      return event.key == Key::kEscape;
    case Key::kEnter:
      dropped_ = false;
      if (drop_.index >= 0) set_drive(drop_.items[static_cast<std::size_t>(drop_.index)]);
      return true;
    case Key::kChar:
      if (event.ch == U' ') {
        dropped_ = false;
        if (drop_.index >= 0) set_drive(drop_.items[static_cast<std::size_t>(drop_.index)]);
        return true;
      }
      list_key(drop_, event);
      return true;
    default:
      list_key(drop_, event);
      return true;
  }
}

void Control::drive_mouse(const InputEvent& event, bool /*captured*/) {
  if (event.action != MouseAction::kPress) return;
  if (!dropped_) {
    activate();
    return;
  }
  const Rect drop = drop_rect();
  const int row = event.y - drop.top - 1;
  if (drop.contains(event.x, event.y) && row >= 0 && row < static_cast<int>(drop_.items.size())) {
    dropped_ = false;
    set_drive(drop_.items[static_cast<std::size_t>(row)]);
    return;
  }
  dropped_ = false;
}

bool Control::list_box_key(const InputEvent& event) {
  if (kind_ == Kind::kDirList && event.key == Key::kEnter) {
    open_dir_row(rows_.index);
    return true;
  }
  return list_key(rows_, event);
}

void Control::open_drop_down() {
  if (dropped_) return;
  std::vector<std::string> drives;
  const Files& files = form_.registry().files();
  files.refresh_drives();  // a volume mounted while the form was up is there to choose
  // No row is the chosen one when its volume was taken away meanwhile: the row it had may
  // be past the end of the shorter list.
  drop_.index = -1;
  for (const char letter : files.drive_letters()) {
    drives.push_back(files.drive_text(letter));
    if (letter == drive_letter_) drop_.index = static_cast<int>(drives.size()) - 1;
  }
  drop_.items = std::move(drives);
  drop_.top = 0;
  dropped_ = true;
}

// The file controls start at the file system's current drive and directory.
void Control::begin_with_files(std::string_view caption) {
  begin_with_caption(caption);
  const Files& files = form_.registry().files();
  drive_letter_ = files.current_drive();
  path_ = files.current_directory();
  stale_ = kind_ != Kind::kDriveList;
}

int Control::row_of(std::string_view text) const {
  const RowTexts& items = rows().items;
  for (std::size_t row = 0; row < items.size(); ++row) {
    if (items[row] == text) return static_cast<int>(row);
  }
  return -1;
}

std::optional<std::string> Control::item_state() const {
  if (list_index() < 0) return std::nullopt;
  return selected_text();
}

std::optional<std::string> Control::drive_state() const { return drive(); }

std::optional<std::string> Control::path_state() const { return path_; }

std::optional<std::string> Control::file_state() const {
  std::string name = file_name();
  if (name.empty()) return std::nullopt;
  return name;
}

Restored Control::restore_item(std::string_view text) {
  const int row = row_of(text);
  if (row < 0) return Restored::kNoSuchItem;
  set_list_index(row);
  return Restored::kDone;
}

Restored Control::restore_file(std::string_view name) {
  const int row = row_of(name);
  if (row < 0) return Restored::kNoSuchFile;
  set_list_index(row);
  return Restored::kDone;
}

Restored Control::restore_drive(std::string_view text) {
  const Files& files = form_.registry().files();
  const char letter = text.empty() ? '\0' : text.front();
  if (!files.has_drive(letter)) return Restored::kNoSuchDrive;
  if (!files.ready(letter)) return Restored::kDriveNotReady;
  set_drive(text);
  return Restored::kDone;
}

Restored Control::restore_path(std::string_view path) {
  const Files& files = form_.registry().files();
  const std::optional<std::string> absolute = files.absolute(path);
  if (!absolute || files.nearest_directory(*absolute) != absolute) {
    return Restored::kNoSuchDirectory;
  }
  if (open_path(*absolute)) return Restored::kUnreadableDirectory;
  return Restored::kDone;
}

namespace {

// A row of a list as it is said: a directory by its whole path.
std::string row_words(const Control& list, int row) {
  const std::string& text = list.rows().items[static_cast<std::size_t>(row)];
  if (list.kind() != Kind::kDirList) return text;
  const std::string directory =
      row >= list.open_depth() ? join_path(list.path(), text) : chain_directory(list.path(), row);
  return directory + ", directory";
}

void describe_rows(const Control& list, Description& d) {
  const ListRows& rows = list.rows();
  const int count = static_cast<int>(rows.items.size());
  d.role = "list";
  if (count == 0) {
    d.state = "empty";
  } else if (rows.index < 0 || rows.index >= count) {
    d.state = "nothing selected";
    d.position = std::to_string(count) + (count == 1 ? " item" : " items");
  } else {
    d.state = row_words(list, rows.index);
    d.position = count_of(rows.index, count);
  }
}

// A list is named by the form where it says; a file control has a name of its own else.
std::string name_or(const Control& list, std::string_view otherwise) {
  return std::string(list.spoken().name.empty() ? otherwise : list.spoken().name);
}

void describe_list_box(const Control& list, Description& d) {
  d.name = list.spoken().name;
  describe_rows(list, d);
}

void describe_file_list(const Control& list, Description& d) {
  d.name = name_or(list, "Files");
  describe_rows(list, d);
}

void describe_dir_list(const Control& list, Description& d) {
  d.name = name_or(list, "Directories");
  describe_rows(list, d);
}

void describe_drive_list(const Control& drive, Description& d) {
  d.name = name_or(drive, "Drive");
  if (!drive.dropped_down()) {
    d.role = "drive list";
    d.state = drive.drive();
    d.position = stop_position(drive);
    return;
  }
  const ListRows& rows = drive.drop_rows();
  const int count = static_cast<int>(rows.items.size());
  d.role = "drive list, expanded";
  if (rows.index >= 0 && rows.index < count) {
    d.state = rows.items[static_cast<std::size_t>(rows.index)];
    d.position = count_of(rows.index, count);
  }
}

// A directory list's open chain steps in one cell per level and the subdirectories stand one
// further in, under the last. However deep the directory, the steps end at half the list's
// width, the upper levels flush left, so that the current directory's own name and those of
// its subdirectories always show.
int directory_indent(int index, int depth, int width) {
  const int deepest = std::min(depth, width / 2);
  return std::max(0, std::min(index, depth) - (depth - deepest));
}

void draw_list(View& v) {
  const Control& c = v.control;
  v.paint.fill(v.box, U' ', v.colours);
  v.paint.frame(v.box, frame_line(v), v.colours);
  const ListRows& rows = c.rows();
  // Other lists have no open chain: no row marked for it, and no indent.
  const int depth = c.kind() == Kind::kDirList ? c.open_depth() : 0;
  const int width = screen::inner(v.box).width;
  list_rows(v, v.box, rows, c.visible_rows(), v.colours, v.focused, depth - 1,
            [depth, width](int index) { return directory_indent(index, depth, width); });
}

void draw_drive_field(View& v) {
  const Colours colours = v.focused ? v.colours.reversed() : v.colours;
  const Rect row{v.box.top, v.box.left, 1, v.box.width};
  v.paint.fill(row, U' ', colours);
  v.paint.text(v.box.left, v.box.top, v.control.drive(), colours, v.box.width - 1);
  v.paint.put_cp437(v.box.left + v.box.width - 1, v.box.top, kArrowDown, colours);
  place_cursor(v, v.box.left, v.box.top);
}

// An open drive drop-down lies over every other control of its form and may leave the
// form: it is clipped to the screen alone.
void draw_drop_down(const Control& control, screen::Frame& frame, bool form_active) {
  if (!control.dropped_down()) return;
  const Colours colours{control.foreground(), control.background()};
  const bool focused = form_active && control.has_focus();
  const Rect box = control.drop_rect();
  const View v{control,     box,  Painter(frame.cells, kScreen), colours, true, focused,
               form_active, frame};
  v.paint.fill(box, U' ', colours);
  v.paint.frame(box, Line::kSingle, colours);
  const ListRows& rows = control.drop_rows();
  list_rows(v, box, rows, static_cast<int>(rows.items.size()), colours, focused, -1,
            [](int) { return 0; });
}

}  // namespace

const Control::Behaviour Control::kListBoxKind = {
    .key = &Control::list_box_key,
    .mouse = &Control::list_mouse,
    .framed = &Control::always_framed,
    .kept = "item",
    .stage = RestoreStage::kSelection,
    .state = &Control::item_state,
    .restore = &Control::restore_item,
    .describe = describe_list_box,
    .draw = draw_list,
};

const Control::Behaviour Control::kFileListKind = {
    .begin = &Control::begin_with_files,
    .key = &Control::list_box_key,
    .mouse = &Control::list_mouse,
    .framed = &Control::always_framed,
    .kept = "file",
    .stage = RestoreStage::kSelection,
    .state = &Control::file_state,
    .restore = &Control::restore_file,
    .describe = describe_file_list,
    .draw = draw_list,
};

const Control::Behaviour Control::kDirListKind = {
    .begin = &Control::begin_with_files,
    .key = &Control::list_box_key,
    .mouse = &Control::list_mouse,
    .framed = &Control::always_framed,
    .kept = "path",
    .stage = RestoreStage::kDirectory,
    .state = &Control::path_state,
    .restore = &Control::restore_path,
    .describe = describe_dir_list,
    .draw = draw_list,
};

const Control::Behaviour Control::kDriveListKind = {
    .begin = &Control::begin_with_files,
    .key = &Control::drive_key,
    .mouse = &Control::drive_mouse,
    .activate = &Control::open_drop_down,
    .kept = "drive",
    .stage = RestoreStage::kDrive,
    .state = &Control::drive_state,
    .restore = &Control::restore_drive,
    .describe = describe_drive_list,
    .draw = draw_drive_field,
    .draw_over = draw_drop_down,
};

}  // namespace ravlo::forms
