// A control: its identity, its properties and its behaviour under keys and mouse.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/files.h"
#include "platform/forms/layout.h"
#include "platform/screen/input.h"
#include "platform/screen/painter.h"

namespace ravlo::forms {

class Form;
struct Description;

using screen::Rect;

// The texts of a list's rows. A file list's are shared with the file system's reading of its
// directory where every file there is listed, so that a million names are not held twice;
// a change (a list box item added or removed) first makes them the list's own.
class RowTexts {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;
  using value_type = std::string;

  RowTexts();
  RowTexts(std::vector<std::string> texts);                          // NOLINT: a list's own
  RowTexts(std::shared_ptr<const std::vector<std::string>> shared);  // NOLINT: shared
  RowTexts(const RowTexts& other) : texts_(other.texts_) {}
  RowTexts& operator=(const RowTexts& other);

  std::size_t size() const { return texts_->size(); }
  bool empty() const { return texts_->empty(); }
  const std::string& operator[](std::size_t i) const { return (*texts_)[i]; }
  const std::string& at(std::size_t i) const { return texts_->at(i); }
  const_iterator begin() const { return texts_->begin(); }
  const_iterator end() const { return texts_->end(); }
  const std::vector<std::string>& all() const { return *texts_; }
  std::vector<std::string>& own();  // the list's own texts, to change

  friend bool operator==(const RowTexts& a, const std::vector<std::string>& b) {
    return *a.texts_ == b;
  }

 private:
  std::shared_ptr<const std::vector<std::string>> texts_;
  std::shared_ptr<std::vector<std::string>> own_;  // texts_ when they are this list's alone
};

// The rows of a list: list box items, directory entries, file names, the drive drop-down.
struct ListRows {
  RowTexts items;
  int index = -1;  // the selected row, -1 for none
  int top = 0;     // first row shown
};

// Where the thumb of a scroll bar stands: an offset into its trough of `track` cells for
// `value` within [min, max]. Shared by the input handling and the look.
int thumb_offset(int value, int min, int max, int track);

// What the user set in a control, as it is kept between runs: what it is ("value" of a check
// box, option button or scroll bar, "item" of a list box, "text" of a text box, "drive" of a
// drive list, "path" of a directory list, "file" of a file list) and its text.
struct State {
  std::string what;
  std::string value;
  friend bool operator==(const State&, const State&) = default;
};

// How putting a state back went: done, or why it was left out.
enum class Restored : std::uint8_t {
  kDone,
  kNoSuchDrive,
  kDriveNotReady,  // setting it would ask about a drive that is not ready: the user's to do
  kNoSuchDirectory,
  kUnreadableDirectory,
  kNoSuchItem,  // a list box's item that is not among its rows
  kNoSuchFile,  // a file list's file that is not among its names
};

// The order in which the controls of the forms are put back, as they rely on each other:
// drives, then directories (their change events make the file lists follow), then check
// boxes and option buttons (their clicks set file patterns and open dialogs), scroll bars,
// text boxes, and last the selections of lists, whose rows are in place by then.
enum class RestoreStage : std::uint8_t {
  kDrive,
  kDirectory,
  kChoice,
  kScroll,
  kText,
  kSelection,
};

class Control {
 public:
  Control(Form& form, const ControlRow& row, Control* parent);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Identity and layout.
  int number() const { return number_; }
  const std::string& name() const { return name_; }
  Kind kind() const { return kind_; }
  Form& form() const { return form_; }
  Control* parent() const { return parent_; }  // a picture box, or nullptr for the form
  const Rect& rect() const { return rect_; }   // in the parent's client area
  Rect screen_rect() const;                    // in screen cells
  int tab_index() const { return tab_index_; }
  Align align() const { return align_; }
  std::uint8_t mouse_glyph() const { return mouse_glyph_; }
  bool framed() const;  // drawn with a one-cell frame
  const Spoken& spoken() const { return spoken_; }

  // Caption of a form, label, button, check box or option button. "&" marks the access key,
  // except in a caption that is path text.
  const std::string& caption() const { return caption_; }
  bool path_text() const { return path_text_; }
  void set_caption(std::string caption);
  // The caption as shown ("&&" as "&", the marker removed) and the offset of the access
  // letter in it, or -1.
  std::string shown_caption(int* access_offset = nullptr) const;
  char32_t access_key() const;  // lower case, 0 for none

  // Check box 0/1, option button 1 when selected, scroll bar position. Setting a different
  // value raises click (check box, option button) or change (scroll bar); scroll bar values
  // are held within minimum and maximum.
  int value() const { return value_; }
  void set_value(int value);
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int small_change() const { return small_change_; }
  int large_change() const { return large_change_; }

  // List box: the selected item's text, "" when none. Text box: its contents.
  std::string selected_text() const;
  void set_text(std::string text);  // text box contents

  int foreground() const { return fg_; }
  int background() const { return bg_; }
  void set_foreground(int colour);
  void set_background(int colour);

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

  // List box items.
  void add_item(std::string text, int position = -1);  // -1 appends
  void remove_item(int position);
  int list_count() const {
    refresh();
    return static_cast<int>(rows_.items.size());
  }
  const std::string& item(int position) const {
    refresh();
    return rows_.items.at(static_cast<size_t>(position));
  }
  int list_index() const {
    refresh();
    return rows_.index;
  }
  void set_list_index(int index);  // -1 clears the selection
  const ListRows& rows() const {
    refresh();
    return rows_;
  }

  // Drive list: its drive as a drive text ("C:" or "D: [VOLUME]"). Setting accepts any text
  // that starts with a drive letter; another drive raises change.
  std::string drive() const;
  void set_drive(std::string_view drive_text);
  bool dropped_down() const { return dropped_; }
  void close_drop_down() { dropped_ = false; }
  Rect drop_rect() const;  // where the open drop-down stands, in screen cells
  const ListRows& drop_rows() const { return drop_; }

  // Directory list: the current directory. Setting re-reads the list; another directory
  // raises change. For a place that cannot be reached it raises the file system's own error
  // (the DOS layer's DriveNotReady or PathNotFound), leaving the list as it was.
  // File list: the directory whose files it lists.
  const std::string& path() const { return path_; }
  void set_path(std::string_view path);
  // File list: the wildcard its names match, and the selected name ("" when none).
  const std::string& pattern() const { return pattern_; }
  void set_pattern(std::string_view pattern);
  std::string file_name() const;
  // Directory list: how many rows from the top are the open chain (root down to the current
  // directory); each further row is a subdirectory of it.
  int open_depth() const {
    refresh();
    return open_depth_;
  }

  // View state.
  bool has_focus() const;
  bool can_focus() const;                    // visible, enabled, and a kind that takes the focus
  bool pressed() const { return pressed_; }  // a command button held down by the mouse
  // Text box, in characters: the caret, the first offset shown, and the selection, which
  // runs from the caret to its anchor (empty where they meet). Typing replaces it.
  int caret() const { return caret_; }
  int scroll() const { return scroll_; }
  int selection_start() const { return caret_ < anchor_ ? caret_ : anchor_; }
  int selection_end() const { return caret_ < anchor_ ? anchor_ : caret_; }
  void select_all();
  // Text box: pasted text goes in as typed text over the selection, on one line (a line
  // break or tab is a blank, other control characters are left out).
  void paste(std::string_view utf8);
  // Inner rows of a list that show items.
  int visible_rows() const;

  // Input, once the control has the focus or the mouse is over it. Returns true when used.
  bool handle_key(const screen::InputEvent& event);
  // `x` and `y` are screen cells. `captured`: the press started on this control.
  void handle_mouse(const screen::InputEvent& event, bool captured);
  // What the access key or Space does: press, toggle, select.
  void activate();

  // What the user set here, to keep between runs; nullopt for a kind that keeps nothing and
  // where nothing is set (an option button not selected, a list with no selection).
  std::optional<State> state() const;
  // Whether `state` is one this control can take back: kept by its kind, its value of the
  // right shape. Changes nothing.
  bool accepts(const State& state) const;
  // Puts an accepted state back through the control's own setters, so that its events run
  // as they do when the user sets it.
  Restored restore(const State& state);
  RestoreStage restore_stage() const;

  // Its look, drawn into `frame` where it shows (within its container and the screen);
  // `form_active`: its form is on top and takes input. The cursor goes to the focused one.
  void draw(screen::Frame& frame, bool form_active) const;
  // What it draws over every other control of its form: an open drive drop-down.
  void draw_over(screen::Frame& frame, bool form_active) const;

 private:
  struct Behaviour;
  static const Behaviour& behaviour_of(Kind kind);
  // Each kind's table, in the unit of its kind (see kind.h).
  static const Behaviour kCommandButtonKind, kCheckBoxKind, kOptionButtonKind, kLabelKind,
      kListBoxKind, kTextBoxKind, kScrollBarKind, kPictureBoxKind, kDriveListKind, kDirListKind,
      kFileListKind, kFormKind;
  // What a kind does where it does nothing of its own.
  void begin_with_caption(std::string_view caption) { caption_ = caption; }
  bool takes_no_key(const screen::InputEvent&) { return false; }
  void takes_no_mouse(const screen::InputEvent&, bool) {}
  void does_nothing() {}
  void keep_value(int value) { value_ = value; }
  bool never_framed() const { return false; }
  bool always_framed() const { return true; }

  void raise(Event event);
  // Directory and file lists read their directory when their rows are first needed, so a
  // list that is never shown costs nothing and a new pattern costs one reading, not two.
  void refresh() const {
    if (stale_) read_directory();
  }
  void read_directory() const;
  // set_path's work: nullptr once the list is there, else the error for the place.
  std::exception_ptr open_path(std::string_view path);
  // Directory and file lists: read again before the rows are next used, the selection kept
  // on the same name (or row of the open chain) while it is still there.
  void read_again();
  void show_directory(const std::vector<std::string>& subdirectories) const;
  void show_files(RowTexts names) const;
  void select_kept_directory_row() const;
  // What each kind does, keeps, says and draws, in the unit of its kind: choices.cpp
  // (buttons, check boxes, option buttons), lists.cpp (list box, file and directory lists,
  // drive list), text_box.cpp, scroll_bar.cpp and labels.cpp (labels, picture boxes, the
  // form's window).
  bool choice_key(const screen::InputEvent& event);
  void choice_mouse(const screen::InputEvent& event, bool captured);
  void click();
  void toggle();
  void choose();
  void set_check(int value);
  void set_option(int value);
  std::optional<std::string> check_state() const;
  std::optional<std::string> option_state() const;
  Restored restore_check(std::string_view value);
  Restored restore_option(std::string_view value);
  void move_list(ListRows& rows, int index) const;
  bool list_key(ListRows& rows, const screen::InputEvent& event);
  bool list_box_key(const screen::InputEvent& event);
  void list_mouse(const screen::InputEvent& event, bool captured);
  void open_dir_row(int row);
  void open_drop_down();
  void begin_with_files(std::string_view);
  std::optional<std::string> item_state() const;
  std::optional<std::string> drive_state() const;
  std::optional<std::string> path_state() const;
  std::optional<std::string> file_state() const;
  Restored restore_item(std::string_view text);
  Restored restore_drive(std::string_view text);
  Restored restore_path(std::string_view path);
  Restored restore_file(std::string_view name);
  int row_of(std::string_view text) const;
  bool drive_key(const screen::InputEvent& event);
  void drive_mouse(const screen::InputEvent& event, bool captured);
  bool text_key(const screen::InputEvent& event);
  void text_mouse(const screen::InputEvent& event, bool captured);
  void keep_caret_visible();
  void begin_with_text(std::string_view text);
  bool framed_when_tall() const;
  std::optional<std::string> text_state() const;
  Restored restore_text(std::string_view text);
  bool scroll_key(const screen::InputEvent& event);
  void scroll_mouse(const screen::InputEvent& event, bool captured);
  void step_scroll(int delta);
  void begin_scroll_bar(std::string_view caption);
  void set_scroll_value(int value);
  std::optional<std::string> scroll_state() const;
  Restored restore_scroll(std::string_view value);
  int scroll_track_length() const;
  int value_at_track(int offset) const;

  Form& form_;
  int number_;
  std::string name_;
  Kind kind_;
  const Behaviour* behaviour_;
  Control* parent_;
  Rect rect_;
  int tab_index_;
  Align align_;
  std::uint8_t mouse_glyph_;
  bool path_text_;
  Spoken spoken_;
  std::string caption_;
  int value_;
  int min_, max_, small_change_, large_change_;
  int fg_, bg_;
  bool enabled_;
  // Lists, text box, file controls.
  mutable ListRows rows_;
  std::u32string text_;  // text box: by characters, so that typing costs no re-encoding
  int caret_ = 0;
  int anchor_ = 0;  // the selection's fixed end
  int scroll_ = 0;
  std::string path_;
  std::string pattern_;
  char drive_letter_ = 'C';
  mutable int open_depth_ = 0;
  mutable bool stale_ = false;  // the directory is to be read before the rows are used
  // What to select again once the directory is read: a name (a file, a subdirectory), or
  // a row of a directory list's open chain; and the first row shown.
  mutable std::string keep_name_;
  mutable int keep_row_ = -1;
  mutable int keep_top_ = 0;
  // What the rows of a directory or file list were made from: while that reading still
  // shows the directory and the path and pattern are the same, the rows are shown again.
  mutable std::optional<Files::Version> rows_version_;
  mutable std::string rows_path_;
  mutable std::string rows_pattern_;
  bool dropped_ = false;
  ListRows drop_;
  bool pressed_ = false;
  int drag_grab_ = -1;  // scroll bar: offset of the thumb being dragged, -1 when none
  friend class Form;
  friend Description describe(const Control& control);
};

}  // namespace ravlo::forms
