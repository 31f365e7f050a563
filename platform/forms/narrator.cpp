#include "platform/forms/narrator.h"

#include <algorithm>
#include <iterator>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/text.h"

namespace ravlo::forms {

namespace {

int characters(const std::string& utf8) { return static_cast<int>(decode_utf8(utf8).size()); }

// Where a text box's caret stands in its description: after its name and role.
int caret_in(const Description& box, const Control& control) {
  Description before = box;
  before.state.clear();
  before.position.clear();
  const std::string prefix = before.said();
  return characters(prefix) + (prefix.empty() ? 0 : 2) + control.caret();
}

}  // namespace

const Utterance& Narrator::follow(const Registry& registry) {
  const Form* form = registry.screen_hidden() ? nullptr : registry.active_form();
  if (!form) {
    // Lent out, or nothing on the screen: no words, and all is new when the forms are back.
    *this = Narrator();
    return line_;
  }
  const Control* control = form->focused();
  const Description now = control ? describe(*control) : Description{};
  std::vector<Item> slots;
  for (int n = 1; n < form->control_count(); ++n) {
    const Control& box = (*form)[n];
    if (&box == control) continue;  // a focused group says its slots as its own state
    std::vector<Item> items = items_of(box);
    slots.insert(slots.end(), std::make_move_iterator(items.begin()),
                 std::make_move_iterator(items.end()));
  }

  const bool same_form = !away_ && form == form_ && form->shown_count() == shown_count_ &&
                         registry.screen_returns() == screen_returns_;
  const bool text_box = control && control->kind() == Kind::kTextBox;
  std::string words;
  bool whole = false;  // the focused control said whole, as the words' end
  if (!same_form) {
    words = introduce(*form);
    whole = control != nullptr;
    // The same form again at once (a message box that asks again after Retry): the same
    // words would change nothing on the screen, which a screen reader does not read.
    if (words == line_.words) words = "Again. " + words;
  } else if (control != control_ ||
             (control && now != said_ &&
              (text_box || now.name != said_.name || now.role != said_.role))) {
    words = now.said();
    whole = true;
  } else if (control && now != said_) {
    // A new position goes with what stands there (a list's row); a new state alone is said
    // alone ("checked").
    Description change;
    change.state = now.state;
    if (now.position != said_.position) change.position = now.position;
    words = change.said();
  }
  if (same_form) {
    for (const Item& slot : slots) {
      const auto before = std::find_if(slots_.begin(), slots_.end(),
                                       [&](const Item& old) { return old.label == slot.label; });
      if (before != slots_.end() && before->caption != slot.caption) {
        words = sentence(words, slot.name + ", " + slot.caption);
        whole = false;
      }
    }
  }

  if (!words.empty()) line_ = {words, 0, text_box && whole};
  // The cursor stands on the caret of a text box said whole, and follows it as it moves in
  // an unchanged text, with nothing more said.
  if (text_box && line_.caret_shown) {
    line_.caret = characters(line_.words) - characters(now.said()) + caret_in(now, *control);
  }

  away_ = false;
  form_ = form;
  shown_count_ = form->shown_count();
  screen_returns_ = registry.screen_returns();
  control_ = control;
  said_ = now;
  slots_ = std::move(slots);
  return line_;
}

}  // namespace ravlo::forms
