#include "platform/forms/description.h"

#include <algorithm>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/kind.h"

namespace ravlo::forms {

namespace {

std::string trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
  return text;
}

bool ends_in_mark(const std::string& text) {
  return !text.empty() && std::string_view(".,;:!?").find(text.back()) != std::string_view::npos;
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

}  // namespace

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
  if (control.behaviour_->describe) control.behaviour_->describe(control, d);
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
    items.push_back(
        {label, std::string(item) + " " + std::to_string(items.size() + 1), caption_of(*label)});
  }
  return items;
}

}  // namespace ravlo::forms
