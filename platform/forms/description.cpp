#include "platform/forms/description.h"

#include <algorithm>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace ravlo::forms {

namespace {

std::string trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
  return text;
}

// A caption as it is said: without the blanks around it, and one blank where it shows a
// run of them (a number's sign blank, "Turbo Scale:  150%"). A path is said as it is.
std::string caption_of(const Control& control) {
  std::string text = trimmed(control.shown_caption());
  if (control.path_text()) return text;
  text.erase(
      std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      text.end());
  return text;
}

bool ends_in_mark(const std::string& text) {
  return !text.empty() && std::string_view(".,;:!?").find(text.back()) != std::string_view::npos;
}

// The lines of a text laid out as labels, read on as one: a line that ends without a mark
// before one that starts a new sentence (a capital) ends in a full stop.
std::string run_on(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  const bool capital = second.front() >= 'A' && second.front() <= 'Z';
  return first + (!ends_in_mark(first) && capital ? ". " : " ") + second;
}

std::string count_of(int index, int count) {
  return std::to_string(index + 1) + " of " + std::to_string(count);
}

// A label a sighted user can read: not in its own background colour, and not blank.
bool readable(const Control& label) {
  return label.kind() == Kind::kLabel && label.foreground() != label.background() &&
         !caption_of(label).empty();
}

bool on_screen_before(const Control* a, const Control* b) {
  const Rect ra = a->screen_rect();
  const Rect rb = b->screen_rect();
  return std::pair(ra.top, ra.left) < std::pair(rb.top, rb.left);
}

// The labels within a picture box: its own, and the form's that stand inside its frame, in
// reading order; `all` keeps the blank ones too.
std::vector<const Control*> labels_inside(const Control& box, bool all) {
  const Rect outer = box.screen_rect();
  const Rect inside{outer.top + 1, outer.left + 1, outer.height - 2, outer.width - 2};
  const Form& form = box.form();
  std::vector<const Control*> labels;
  for (int n = 1; n < form.control_count(); ++n) {
    const Control& c = form[n];
    if (c.kind() != Kind::kLabel || c.foreground() == c.background()) continue;
    if (!all && !readable(c)) continue;
    const Rect r = c.screen_rect();
    const bool within = r.left >= inside.left && r.top >= inside.top &&
                        r.left + r.width <= inside.left + inside.width &&
                        r.top + r.height <= inside.top + inside.height;
    if (c.parent() == &box || (c.parent() == nullptr && within)) labels.push_back(&c);
  }
  std::sort(labels.begin(), labels.end(), on_screen_before);
  return labels;
}

// The form's own labels, as its text is read: in reading order.
std::string form_text(const Form& form, bool as_paragraph) {
  std::vector<const Control*> labels;
  for (int n = 1; n < form.control_count(); ++n) {
    const Control& c = form[n];
    if (c.parent() == nullptr && readable(c)) labels.push_back(&c);
  }
  std::sort(labels.begin(), labels.end(), on_screen_before);
  std::string text;
  for (const Control* label : labels) {
    text = as_paragraph ? run_on(text, caption_of(*label))
                        : (text.empty() ? caption_of(*label) : text + " " + caption_of(*label));
  }
  return text;
}

// Where a control stands among the form's stops: "4 of 8"; an option button in its group.
std::string stop_position(const Control& control) {
  const Form& form = control.form();
  if (form.self().spoken().alert) return {};  // a message box's buttons go by their names
  const std::vector<Control*> stops =
      control.kind() == Kind::kOptionButton ? form.option_group() : form.tab_stops();
  const auto found = std::find(stops.begin(), stops.end(), &control);
  if (found == stops.end()) return {};
  return count_of(static_cast<int>(found - stops.begin()), static_cast<int>(stops.size()));
}

// A row of a list as it is said: a directory by its whole path.
std::string row_words(const Control& list, int row) {
  const std::string& text = list.rows().items[static_cast<std::size_t>(row)];
  if (list.kind() != Kind::kDirList) return text;
  const std::string& path = list.path();
  if (row >= list.open_depth()) return join_path(path, text) + ", directory";
  // A row of the open chain: the path down to it ("C:\" and each directory below).
  std::size_t end = std::min<std::size_t>(3, path.size());
  for (int step = 0; step < row && end < path.size(); ++step) {
    const std::size_t next = path.find('\\', end + (path[end] == '\\' ? 1 : 0));
    end = next == std::string::npos ? path.size() : next;
  }
  return path.substr(0, end) + ", directory";
}

void describe_list(const Control& list, Description& d) {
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

void describe_drive_list(const Control& drive, Description& d) {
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

std::string scroll_value(const Control& bar) {
  const std::string number = std::to_string(bar.value() + bar.spoken().value_offset);
  std::string words(bar.spoken().value.empty() ? "#" : bar.spoken().value);
  const std::size_t mark = words.find('#');
  if (mark != std::string::npos) words.replace(mark, 1, number);
  return words;
}

void describe_group(const Control& box, Description& d) {
  d.role = "group";
  d.position = stop_position(box);
  if (!box.spoken().item.empty()) {
    d.name = box.spoken().name;
    for (const Item& item : items_of(box)) {
      const std::string caption = item_caption(*item.label);
      if (caption.empty() || caption == box.spoken().none) continue;
      d.state += (d.state.empty() ? "" : ", ") + item.name + ", " + caption;
    }
    if (d.state.empty()) d.state = "empty";
    return;
  }
  if (!box.spoken().name.empty()) {
    d.name = box.spoken().name;
    return;
  }
  for (const Control* label : labels_inside(box, false))
    d.name = run_on(d.name, caption_of(*label));
}

}  // namespace

std::string Description::said() const {
  std::string words;
  for (const std::string* part : {&name, &role, &state, &position}) {
    if (part->empty()) continue;
    if (!words.empty()) words += ", ";
    words += *part;
  }
  return words;
}

std::string sentence(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + (ends_in_mark(first) ? " " : ". ") + second;
}

Description describe(const Control& control) {
  Description d;
  const Spoken& spoken = control.spoken();
  switch (control.kind()) {
    case Kind::kForm:
      d.name = caption_of(control);
      if (!spoken.alert) {
        d.role = control.form().registry().is_main_form(control.form()) ? "window" : "dialog";
      }
      break;
    case Kind::kCommandButton:
      d.name = spoken.name.empty() ? caption_of(control) : std::string(spoken.name);
      d.role = "button";
      d.position = stop_position(control);
      break;
    case Kind::kCheckBox:
      d.name = caption_of(control);
      d.role = "check box";
      d.state = control.value() == 1 ? "checked" : "not checked";
      d.position = stop_position(control);
      break;
    case Kind::kOptionButton:
      d.name = caption_of(control);
      d.role = "option button";
      d.state = control.value() != 0 ? "selected" : "not selected";
      d.position = stop_position(control);
      break;
    case Kind::kLabel:
      d.name = caption_of(control);
      break;
    case Kind::kListBox:
      d.name = spoken.name;
      describe_list(control, d);
      break;
    case Kind::kFileList:
      d.name = spoken.name.empty() ? "Files" : std::string(spoken.name);
      describe_list(control, d);
      break;
    case Kind::kDirList:
      d.name = spoken.name.empty() ? "Directories" : std::string(spoken.name);
      describe_list(control, d);
      break;
    case Kind::kDriveList:
      d.name = spoken.name.empty() ? "Drive" : std::string(spoken.name);
      describe_drive_list(control, d);
      break;
    case Kind::kTextBox:
      d.name = spoken.name;
      d.role = "text box";
      d.state = control.selected_text();
      d.position = stop_position(control);
      break;
    case Kind::kHScrollBar:
    case Kind::kVScrollBar:
      d.name = spoken.name;
      d.role = "scroll bar";
      d.state = scroll_value(control);
      d.position = stop_position(control);
      break;
    case Kind::kPictureBox:
      describe_group(control, d);
      break;
  }
  return d;
}

std::string introduce(const Form& form) {
  const Control& self = form.self();
  const Spoken& spoken = self.spoken();
  const Description own = describe(self);
  std::string words = own.role.empty() ? own.name : own.name + " " + own.role;
  if (spoken.alert || spoken.text) words = sentence(words, form_text(form, !spoken.alert));
  if (const Control* focused = form.focused()) words = sentence(words, describe(*focused).said());
  return words;
}

std::vector<Item> items_of(const Control& picture_box) {
  std::vector<Item> items;
  const std::string_view item = picture_box.spoken().item;
  if (picture_box.kind() != Kind::kPictureBox || item.empty()) return items;
  for (const Control* label : labels_inside(picture_box, true)) {
    items.push_back({label, std::string(item) + " " + std::to_string(items.size() + 1)});
  }
  return items;
}

std::string item_caption(const Control& label) { return caption_of(label); }

}  // namespace ravlo::forms
