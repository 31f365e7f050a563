#include "platform/forms/control.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/dos/filesystem.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

int thumb_offset(int value, int min, int max, int track) {
  if (max <= min || track <= 1) return 0;
  const int range = max - min;
  const int clamped = std::clamp(value, min, max) - min;
  return (clamped * (track - 1) + range / 2) / range;
}

namespace {

bool is_scroll_bar(Kind kind) { return kind == Kind::kHScrollBar || kind == Kind::kVScrollBar; }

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

std::string join_path(const std::string& directory, const std::string& name) {
  return directory.ends_with('\\') ? directory + name : directory + "\\" + name;
}

}  // namespace

Control::Control(Form& form, const ControlSpec& spec, Control* parent)
    : form_(form),
      number_(spec.number),
      name_(spec.name),
      kind_(spec.kind),
      parent_(parent),
      rect_{spec.top, spec.left, spec.height, spec.width},
      tab_index_(spec.tab_index),
      align_(spec.extras.align),
      mouse_glyph_(spec.extras.mouse_glyph),
      value_(spec.extras.value),
      min_(spec.extras.min),
      max_(spec.extras.max),
      small_change_(spec.extras.small_change),
      large_change_(spec.extras.large_change),
      fg_(spec.extras.fg),
      bg_(spec.extras.bg),
      enabled_(spec.extras.enabled),
      pattern_(spec.extras.pattern) {
  if (kind_ == Kind::kTextBox) {
    text_ = spec.caption;
    caret_ = static_cast<int>(decode_utf8(text_).size());
    keep_caret_visible();
  } else {
    caption_ = spec.caption;
  }
  if (is_scroll_bar(kind_)) value_ = std::clamp(value_, min_, std::max(min_, max_));
  if (kind_ == Kind::kDirList || kind_ == Kind::kFileList || kind_ == Kind::kDriveList) {
    const dos::FileSystem& files = form_.registry().files();
    drive_letter_ = files.current_drive();
    path_ = files.current_directory();
    // A current directory that cannot be read shows an empty list; the user can move away.
    try {
      reread();
    } catch (const std::exception&) {
      rows_ = {};
    }
  }
}

Rect Control::screen_rect() const {
  const Rect origin = parent_ ? parent_->screen_rect() : form_.rect();
  if (kind_ == Kind::kForm) return rect_;
  return {origin.top + 1 + rect_.top, origin.left + 1 + rect_.left, rect_.height, rect_.width};
}

bool Control::framed() const {
  switch (kind_) {
    case Kind::kListBox:
    case Kind::kPictureBox:
    case Kind::kDirList:
    case Kind::kFileList:
      return true;
    case Kind::kTextBox:
      return rect_.height >= 3;
    default:
      return false;
  }
}

Rect Control::drop_rect() const {
  const Rect field = screen_rect();
  const int count = static_cast<int>(drop_.items.size());
  return {field.top + 1, field.left, count + 2, field.width};
}

void Control::set_caption(std::string caption) { caption_ = std::move(caption); }

std::string Control::shown_caption(int* access_offset) const {
  std::string shown;
  int offset = -1;
  int cells = 0;
  for (std::size_t i = 0; i < caption_.size(); ++i) {
    if (caption_[i] == '&' && i + 1 < caption_.size()) {
      ++i;
      if (caption_[i] != '&' && offset < 0) offset = cells;
    }
    shown += caption_[i];
    if ((static_cast<unsigned char>(caption_[i]) & 0xC0) != 0x80) ++cells;
  }
  if (access_offset) *access_offset = offset;
  return shown;
}

char32_t Control::access_key() const {
  int offset = -1;
  const std::u32string shown = decode_utf8(shown_caption(&offset));
  if (offset < 0 || offset >= static_cast<int>(shown.size())) return 0;
  return fold_case(shown[static_cast<std::size_t>(offset)]);
}

void Control::raise(Event event) { form_.raise(*this, event); }

void Control::set_value(int value) {
  switch (kind_) {
    case Kind::kCheckBox:
      if (value == value_) return;
      value_ = value;
      raise(Event::kClick);
      return;
    case Kind::kOptionButton:
      if (value == 0) {
        value_ = 0;
        return;
      }
      if (value_ != 0) return;  // choosing the selected button again changes nothing
      for (int n = 1; n < form_.control_count(); ++n) {
        Control& other = form_[n];
        if (other.kind_ == Kind::kOptionButton) other.value_ = 0;
      }
      value_ = 1;
      raise(Event::kClick);
      return;
    case Kind::kHScrollBar:
    case Kind::kVScrollBar: {
      const int clamped = std::clamp(value, min_, std::max(min_, max_));
      if (clamped == value_) return;
      value_ = clamped;
      raise(Event::kChange);
      return;
    }
    default:
      value_ = value;
  }
}

std::string Control::selected_text() const {
  if (kind_ == Kind::kTextBox) return text_;
  if (rows_.index < 0 || rows_.index >= list_count()) return {};
  return rows_.items[static_cast<std::size_t>(rows_.index)];
}

void Control::set_text(std::string text) {
  text_ = std::move(text);
  caret_ = static_cast<int>(decode_utf8(text_).size());
  scroll_ = 0;
  keep_caret_visible();
}

void Control::set_foreground(int colour) { fg_ = colour & 15; }
void Control::set_background(int colour) { bg_ = colour & 15; }

void Control::add_item(std::string text, int position) {
  auto& items = rows_.items;
  const int count = list_count();
  if (position < 0 || position > count) position = count;
  items.insert(items.begin() + position, std::move(text));
  if (rows_.index >= position) ++rows_.index;
}

void Control::remove_item(int position) {
  if (position < 0 || position >= list_count()) throw std::out_of_range("Invalid list position");
  rows_.items.erase(rows_.items.begin() + position);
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
  move_list(rows_, index, true);
}

int Control::visible_rows() const {
  if (kind_ == Kind::kDriveList) return std::max(1, static_cast<int>(drop_.items.size()));
  return std::max(1, rect_.height - 2);
}

std::string Control::drive() const { return form_.registry().files().drive_text(drive_letter_); }

void Control::set_drive(std::string_view drive_text) {
  const dos::FileSystem& files = form_.registry().files();
  if (drive_text.empty() || !std::isalpha(static_cast<unsigned char>(drive_text.front())) ||
      files.drive(drive_text.front()) == nullptr) {
    throw dos::PathNotFound("Invalid drive: " + std::string(drive_text));
  }
  const char letter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(drive_text.front())));
  if (letter == drive_letter_) return;
  drive_letter_ = letter;
  raise(Event::kChange);
}

void Control::set_path(std::string_view dos_path) {
  const dos::FileSystem& files = form_.registry().files();
  const std::optional<std::string> absolute = files.absolute(dos_path);
  if (!absolute) throw dos::PathNotFound("Path not found: " + std::string(dos_path));
  if (kind_ == Kind::kDirList) {
    const std::vector<std::string> subdirectories = files.subdirectories(*absolute);
    const bool changed = *absolute != path_;
    path_ = *absolute;
    drive_letter_ = path_.front();
    const std::vector<std::string> chain = path_chain(path_);
    rows_.items = chain;
    rows_.items.insert(rows_.items.end(), subdirectories.begin(), subdirectories.end());
    open_depth_ = static_cast<int>(chain.size());
    rows_.top = 0;
    move_list(rows_, open_depth_ - 1, false);
    if (changed) raise(Event::kChange);
  } else if (kind_ == Kind::kFileList) {
    rows_.items = files.files(*absolute, pattern_);
    path_ = *absolute;
    rows_.index = -1;
    rows_.top = 0;
  } else {
    path_ = *absolute;
  }
}

void Control::set_pattern(std::string_view pattern) {
  if (pattern == pattern_) return;
  const std::string selected = file_name();
  pattern_ = pattern;
  if (kind_ != Kind::kFileList) return;
  rows_.items = form_.registry().files().files(path_, pattern_);
  rows_.index = -1;
  rows_.top = 0;
  const auto kept = std::find(rows_.items.begin(), rows_.items.end(), selected);
  if (!selected.empty() && kept != rows_.items.end())
    move_list(rows_, static_cast<int>(kept - rows_.items.begin()), true);
}

std::string Control::file_name() const {
  if (kind_ != Kind::kFileList) return {};
  return selected_text();
}

void Control::reread() {
  if (kind_ == Kind::kDriveList) return;
  const std::string path = path_;
  path_.clear();
  set_path(path);
}

bool Control::has_focus() const { return form_.focused() == this; }

bool Control::can_focus() const {
  if (kind_ == Kind::kLabel || kind_ == Kind::kForm || !enabled_) return false;
  for (const Control* up = parent_; up; up = up->parent_) {
    if (!up->enabled_) return false;
  }
  return true;
}

bool Control::is_tab_stop() const {
  if (!can_focus()) return false;
  if (kind_ != Kind::kOptionButton || value_ != 0) return true;
  // In a group with nothing selected, the first button stands for the group.
  for (int n = 1; n < form_.control_count(); ++n) {
    const Control& other = form_[n];
    if (other.kind_ == Kind::kOptionButton && other.can_focus()) {
      if (other.value_ != 0) return false;
      if (&other == this) return true;
      return false;
    }
  }
  return false;
}

void Control::activate() {
  switch (kind_) {
    case Kind::kCommandButton:
      raise(Event::kClick);
      break;
    case Kind::kCheckBox:
      set_value(value_ == 1 ? 0 : 1);
      break;
    case Kind::kOptionButton:
      set_value(1);
      break;
    case Kind::kDriveList:
      if (!dropped_) {
        drop_.items.clear();
        const dos::FileSystem& files = form_.registry().files();
        for (const dos::Drive& drive : files.drives()) {
          drop_.items.push_back(files.drive_text(drive.letter));
          if (drive.letter == drive_letter_) drop_.index = static_cast<int>(drop_.items.size()) - 1;
        }
        drop_.top = 0;
        dropped_ = true;
      }
      break;
    default:
      break;
  }
}

void Control::move_list(ListRows& rows, int index, bool select) {
  (void)select;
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

bool Control::list_key(ListRows& rows, const InputEvent& event, bool select) {
  const int count = static_cast<int>(rows.items.size());
  const int page = std::max(1, visible_rows() - 1);
  const int index = rows.index;
  switch (event.key) {
    case Key::kUp:
      move_list(rows, index < 0 ? 0 : index - 1, select);
      return true;
    case Key::kDown:
      move_list(rows, index < 0 ? 0 : index + 1, select);
      return true;
    case Key::kPageUp:
      move_list(rows, index < 0 ? 0 : index - page, select);
      return true;
    case Key::kPageDown:
      move_list(rows, index < 0 ? page : index + page, select);
      return true;
    case Key::kHome:
      move_list(rows, 0, select);
      return true;
    case Key::kEnd:
      move_list(rows, count - 1, select);
      return true;
    case Key::kChar: {
      if (event.alt || event.ctrl || event.ch <= U' ' || count == 0) return false;
      // Typing a letter goes to the next row that starts with it.
      const char32_t wanted = fold_case(event.ch);
      for (int step = 1; step <= count; ++step) {
        const int row = (std::max(index, -1) + step) % count;
        const std::u32string text = decode_utf8(rows.items[static_cast<std::size_t>(row)]);
        if (!text.empty() && fold_case(text.front()) == wanted) {
          move_list(rows, row, select);
          return true;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

void Control::open_dir_row(int row) {
  if (row < 0 || row >= list_count()) return;
  std::string target;
  if (row < open_depth_) {
    const std::vector<std::string> chain = path_chain(path_);
    target = chain.front();
    for (int i = 1; i <= row; ++i) target = join_path(target, chain[static_cast<std::size_t>(i)]);
  } else {
    target = join_path(path_, rows_.items[static_cast<std::size_t>(row)]);
  }
  // A directory that cannot be read (no permission, removed, its drive gone) is not opened:
  // the list stays where it was and the user hears a beep, rather than losing the program.
  try {
    (void)form_.registry().files().subdirectories(target);
  } catch (const std::runtime_error&) {
    form_.registry().beep();
    return;
  }
  set_path(target);
}

void Control::keep_caret_visible() {
  const int width = std::max(1, rect_.width - (framed() ? 2 : 0));
  if (caret_ < scroll_) scroll_ = caret_;
  if (caret_ >= scroll_ + width) scroll_ = caret_ - width + 1;
}

bool Control::text_key(const InputEvent& event) {
  std::u32string text = decode_utf8(text_);
  const int length = static_cast<int>(text.size());
  caret_ = std::clamp(caret_, 0, length);
  const auto at = static_cast<std::size_t>(caret_);
  switch (event.key) {
    case Key::kChar:
      if (event.alt || event.ctrl || event.ch < U' ' || event.ch == 0x7F) return false;
      text.insert(at, 1, event.ch);
      ++caret_;
      break;
    case Key::kBackspace:
      if (caret_ == 0) return true;
      text.erase(at - 1, 1);
      --caret_;
      break;
    case Key::kDelete:
      if (caret_ < length) text.erase(at, 1);
      break;
    case Key::kLeft:
      caret_ = std::max(0, caret_ - 1);
      break;
    case Key::kRight:
      caret_ = std::min(length, caret_ + 1);
      break;
    case Key::kHome:
      caret_ = 0;
      break;
    case Key::kEnd:
      caret_ = length;
      break;
    default:
      return false;
  }
  text_ = encode_utf8(text);
  keep_caret_visible();
  return true;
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
      list_key(drop_, event, false);
      return true;
    default:
      list_key(drop_, event, false);
      return true;
  }
}

int Control::scroll_track_length() const {
  return (kind_ == Kind::kHScrollBar ? rect_.width : rect_.height) - 2;
}

int Control::value_at_track(int offset) const {
  const int track = scroll_track_length();
  if (track <= 1 || max_ <= min_) return min_;
  offset = std::clamp(offset, 0, track - 1);
  return min_ + (offset * (max_ - min_) + (track - 1) / 2) / (track - 1);
}

void Control::step_scroll(int delta) { set_value(value_ + delta); }

bool Control::handle_key(const InputEvent& event) {
  if (!can_focus()) return false;
  switch (kind_) {
    case Kind::kCommandButton:
      if (event.key == Key::kEnter || (event.key == Key::kChar && event.ch == U' ' && !event.alt)) {
        activate();
        return true;
      }
      return false;
    case Kind::kCheckBox:
      if (event.key == Key::kChar && event.ch == U' ' && !event.alt) {
        activate();
        return true;
      }
      return false;
    case Kind::kOptionButton: {
      if (event.key == Key::kChar && event.ch == U' ' && !event.alt) {
        activate();
        return true;
      }
      const bool back = event.key == Key::kUp || event.key == Key::kLeft;
      const bool ahead = event.key == Key::kDown || event.key == Key::kRight;
      if (!back && !ahead) return false;
      std::vector<Control*> group;
      for (int n = 1; n < form_.control_count(); ++n) {
        if (form_[n].kind_ == Kind::kOptionButton && form_[n].can_focus())
          group.push_back(&form_[n]);
      }
      const auto here = std::find(group.begin(), group.end(), this);
      if (group.empty() || here == group.end()) return false;
      const auto size = static_cast<long>(group.size());
      const long at = ((here - group.begin()) + (ahead ? 1 : -1) + size) % size;
      Control& next = *group[static_cast<std::size_t>(at)];
      form_.set_focus(next);
      next.set_value(1);
      return true;
    }
    case Kind::kListBox:
    case Kind::kFileList:
      return list_key(rows_, event, true);
    case Kind::kDirList:
      if (event.key == Key::kEnter) {
        open_dir_row(rows_.index);
        return true;
      }
      return list_key(rows_, event, false);
    case Kind::kTextBox:
      return text_key(event);
    case Kind::kDriveList:
      return drive_key(event);
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      switch (event.key) {
        case Key::kLeft:
        case Key::kUp:
          step_scroll(-small_change_);
          return true;
        case Key::kRight:
        case Key::kDown:
          step_scroll(small_change_);
          return true;
        case Key::kPageUp:
          step_scroll(-large_change_);
          return true;
        case Key::kPageDown:
          step_scroll(large_change_);
          return true;
        case Key::kHome:
          set_value(min_);
          return true;
        case Key::kEnd:
          set_value(max_);
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

void Control::scroll_mouse(const InputEvent& event, bool captured) {
  const Rect at = screen_rect();
  const bool horizontal = kind_ == Kind::kHScrollBar;
  const int offset = horizontal ? event.x - at.left : event.y - at.top;  // 0 is the first arrow
  const int length = horizontal ? at.width : at.height;
  const int thumb = 1 + thumb_offset(value_, min_, max_, length - 2);
  if (event.action == MouseAction::kRelease) {
    drag_grab_ = -1;
    return;
  }
  if (event.action == MouseAction::kMove) {
    if (captured && drag_grab_ >= 0) set_value(value_at_track(offset - 1));
    return;
  }
  if (event.action == MouseAction::kWheelUp) return step_scroll(-small_change_);
  if (event.action == MouseAction::kWheelDown) return step_scroll(small_change_);
  if (event.action != MouseAction::kPress) return;
  if (offset <= 0) {
    step_scroll(-small_change_);
  } else if (offset >= length - 1) {
    step_scroll(small_change_);
  } else if (offset == thumb) {
    drag_grab_ = offset;
  } else {
    step_scroll(offset < thumb ? -large_change_ : large_change_);
  }
}

void Control::list_mouse(const InputEvent& event) {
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
  move_list(rows_, rows_.top + row, kind_ != Kind::kDirList);
  if (kind_ == Kind::kDirList && event.double_click) open_dir_row(rows_.index);
}

void Control::drive_mouse(const InputEvent& event) {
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

void Control::handle_mouse(const InputEvent& event, bool captured) {
  if (!can_focus()) return;
  const bool inside = screen_rect().contains(event.x, event.y);
  switch (kind_) {
    case Kind::kCommandButton:
      if (event.action == MouseAction::kPress) {
        pressed_ = true;
      } else if (event.action == MouseAction::kMove && captured) {
        pressed_ = inside;
      } else if (event.action == MouseAction::kRelease && captured) {
        const bool click = pressed_ && inside;
        pressed_ = false;
        if (click) activate();
      }
      return;
    case Kind::kCheckBox:
    case Kind::kOptionButton:
      if (event.action == MouseAction::kPress) activate();
      return;
    case Kind::kListBox:
    case Kind::kFileList:
    case Kind::kDirList:
      list_mouse(event);
      return;
    case Kind::kTextBox:
      if (event.action == MouseAction::kPress) {
        const Rect at = screen_rect();
        const int length = static_cast<int>(decode_utf8(text_).size());
        caret_ = std::clamp(scroll_ + event.x - at.left - (framed() ? 1 : 0), 0, length);
        keep_caret_visible();
      }
      return;
    case Kind::kDriveList:
      drive_mouse(event);
      return;
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      scroll_mouse(event, captured);
      return;
    default:
      return;
  }
}

}  // namespace ravlo::forms
