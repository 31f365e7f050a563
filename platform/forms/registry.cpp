/*
 * Loads named forms on first use, keeps the visible ones in a z-order whose last entry is active,
 * and routes keys, pastes and mouse events to them. A form must be defined before it is asked for.
 * Message boxes are temporary forms outside the named ones; each runs its own input loop that
 * feeds dispatch again, so dispatch can be running at several depths at once. The modal list, the
 * mouse capture, the held Escape and the hidden-screen flag are shared by all those depths, so
 * they must be consistent before any handler is called.
 */
#include "platform/forms/registry.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/forms/text.h"
#include "platform/screen/cells.h"

namespace ravlo::forms {

using screen::InputEvent;
using screen::Key;
using screen::MouseAction;

Registry::Registry(Host& host, const Files& files) : host_(host), files_(files) {}

Registry::~Registry() = default;

void Registry::define(const FormDefinition& definition) {
  // Only the pointer is kept, so the definition must stay alive while the form may still be loaded
  // from it. A second definition under the same name replaces the first.
  definitions_[upper_ascii(definition.form.name)] = &definition;
}

Form& Registry::form(std::string_view name) {
  const std::string key = upper_ascii(name);
  if (const auto found = forms_.find(key); found != forms_.end()) return *found->second;
  const auto definition = definitions_.find(key);
  if (definition == definitions_.end())
    throw std::out_of_range("No form named " + std::string(name));
  // The form enters the map before its load event runs, so a load handler that asks for its own
  // form by name gets this object instead of loading it again. The map holds pointers, so the
  // reference stays good as more forms are added.
  Form& loaded =
      *forms_.emplace(key, std::make_unique<Form>(*this, *definition->second)).first->second;
  loaded.loading_ = true;
  loaded.raise(loaded.self(), Event::kLoad);
  loaded.loading_ = false;
  return loaded;
}

bool Registry::is_main_form(const Form& form) const {
  const auto found = forms_.find(main_form_);
  // Compared by address: a message box is never in forms_, so it cannot pass for the main form.
  return found != forms_.end() && found->second.get() == &form;
}

bool Registry::loaded(std::string_view name) const { return forms_.contains(upper_ascii(name)); }

std::vector<std::string> Registry::form_names() const {
  std::vector<std::string> names;
  for (const auto& [name, definition] : definitions_) names.push_back(name);
  return names;
}

Form& Registry::start(std::string_view name) {
  // Set before loading so that is_main_form already answers true inside the first form's load
  // handler.
  main_form_ = upper_ascii(name);
  Form& first = form(name);
  if (!first.hidden_while_loading_ && !first.visible()) first.show();
  return first;
}

void Registry::bring_to_front(Form& form) {
  remove_from_z_order(form);
  // A form shown while a message box is open stays below the box.
  auto at = z_order_.end();
  // With A and a message box in the z-order, showing B gives A, B, box. The insertion point is the
  // outermost box, so B goes beneath all nested boxes too.
  if (!modal_.empty() && std::find(modal_.begin(), modal_.end(), &form) == modal_.end()) {
    at = std::find(z_order_.begin(), z_order_.end(), modal_.front());
  }
  z_order_.insert(at, &form);
}

void Registry::remove_from_z_order(Form& form) {
  std::erase(z_order_, &form);
  // A capture left on a form that goes away would send later moves and the release to a control no
  // longer on the screen, or already destroyed with its message box.
  if (mouse_capture_ && &mouse_capture_->form() == &form) mouse_capture_ = nullptr;
}

void Registry::set_desktop_fill(std::uint8_t code) {
  desktop_.fill = code;
  host_.repaint();
}
void Registry::set_desktop_foreground(int colour) {
  // Keeps the low four bits, so any number yields a colour from 0 to 15; 17 becomes 1. The other
  // colour setters do the same.
  desktop_.fg = colour & 15;
  host_.repaint();
}
void Registry::set_desktop_background(int colour) {
  desktop_.bg = colour & 15;
  host_.repaint();
}
void Registry::set_title_background(int colour) {
  desktop_.title_bg = colour & 15;
  host_.repaint();
}
void Registry::set_title_foreground(int colour) {
  desktop_.title_fg = colour & 15;
  host_.repaint();
}

namespace {

// Each answer is stored as the box's own value, and a value other than 0 is what ends the loop in
// message_box.
void answer_ok(Form& box) { box.self().set_value(kAnswerOk); }
void answer_cancel(Form& box) { box.self().set_value(kAnswerCancel); }
void answer_retry(Form& box) { box.self().set_value(kAnswerRetry); }

// A message box is an ordinary form built for one question; it owns the texts its
// definition points into.
struct MessageBoxLayout {
  std::vector<std::string> lines;
  std::string title;
  FormDefinition definition;

  MessageBoxLayout(std::string_view message, Buttons buttons, std::string_view title_text)
      : lines(wrap_text(message, 76)), title(title_text) {
    struct Choice {
      std::string_view caption;
      Handler handler;
    };
    // Gives OK alone, OK and Cancel, or Retry and Cancel, in that order from the left.
    std::vector<Choice> choices;
    if (buttons == Buttons::kRetryCancel) choices.push_back({"&Retry", answer_retry});
    if (buttons != Buttons::kRetryCancel) choices.push_back({"&OK", answer_ok});
    if (buttons != Buttons::kOk) choices.push_back({"&Cancel", answer_cancel});

    constexpr int kButtonWidth = 10;
    constexpr int kButtonPitch = 12;
    // One button spans 10 cells; two span 12 + 10 = 22, with a gap of 2 between them.
    const int span = kButtonPitch * (static_cast<int>(choices.size()) - 1) + kButtonWidth;
    int text_width = 0;
    for (std::string& line : lines) {
      // Measured before each "&" is doubled, since the doubled pair takes only one cell on the
      // screen.
      text_width = std::max(text_width, static_cast<int>(decode_utf8(line).size()));
      // Message text is shown as it is: an "&" marks no access key here.
      std::string doubled;
      for (char c : line) doubled += c == '&' ? std::string("&&") : std::string(1, c);
      line = doubled;
    }
    const int title_width = static_cast<int>(decode_utf8(title).size()) + 4;
    // The widest of text, buttons and title wins, up to 78, which leaves two columns for the
    // frame. A 30-cell text with two buttons and a 5-character title gives max(32, 24, 9) = 32.
    const int client_width = std::min(78, std::max({text_width + 2, span + 2, title_width}));
    const int rows = static_cast<int>(lines.size());
    // The 7 extra rows are two of frame, a blank above and below the text, and three for the
    // buttons.
    const int height = std::min(screen::kRows, rows + 7);
    const int width = client_width + 2;

    definition.form = {"",
                       title,
                       (screen::kRows - height) / 2,
                       (screen::kColumns - width) / 2,
                       height,
                       width,
                       {.fg = 0, .bg = 7, .spoken = {.alert = true}}};
    int number = 1;
    // When the height was cut to the screen, lines that would run into the buttons at height - 5
    // are left out.
    for (int row = 0; row < rows && row + 1 < height - 5; ++row) {
      definition.controls.push_back({number++,
                                     "",
                                     Kind::kLabel,
                                     lines[static_cast<std::size_t>(row)],
                                     row + 1,
                                     1,
                                     1,
                                     client_width - 2,
                                     100 + row,
                                     {.fg = 0, .bg = 7}});
    }
    // With client width 32 and span 22 the buttons start at columns 5 and 17.
    const int first_button = (client_width - span) / 2;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      const int tab = static_cast<int>(i);
      definition.controls.push_back({number,
                                     choices[i].caption,
                                     Kind::kCommandButton,
                                     choices[i].caption,
                                     height - 5,
                                     first_button + kButtonPitch * tab,
                                     3,
                                     kButtonWidth,
                                     tab,
                                     {.fg = 0, .bg = 7}});
      // The caption doubles as the control's name, which is how the click handler finds its
      // button.
      definition.handlers.push_back({choices[i].caption, Event::kClick, choices[i].handler});
      ++number;
    }
  }
};

}  // namespace

int Registry::message_box(std::string_view message, Buttons buttons, std::string_view title) {
  // Declared before the form because the form's definition points into its strings; it is
  // therefore destroyed after the form.
  const MessageBoxLayout layout(message, buttons, title);
  Form box(*this, layout.definition);
  box.self().set_value(0);
  // Opened while the screen is hidden (a program the screen was lent to could not start), the
  // box stands over the desktop alone: the forms come back only when the screen is shown.
  const bool over_hidden_screen = screen_hidden_;
  std::vector<Form*> forms_behind;
  // The hidden flag has to be lifted for the box, because dispatch drops every event while it is
  // set and the loop below would never get an answer.
  if (over_hidden_screen) {
    forms_behind = std::exchange(z_order_, {});
    screen_hidden_ = false;
  }
  // Entered in the modal list before it is shown, so that bring_to_front treats it as a box and
  // puts it on top.
  modal_.push_back(&box);
  box.show();
  // Runs on every way out, including an exception such as ProgramEnd thrown by a handler. It is
  // declared after `box`, so the registry's pointers to the box are gone before the box itself is
  // destroyed.
  struct Close {
    Registry& registry;
    Form& box;
    bool over_hidden_screen;
    std::vector<Form*>& forms_behind;
    ~Close() {
      registry.remove_from_z_order(box);
      std::erase(registry.modal_, &box);
      if (over_hidden_screen) {
        registry.z_order_ = std::move(forms_behind);
        registry.screen_hidden_ = true;
        registry.mouse_capture_ = nullptr;
        registry.host_.repaint();
      }
    }
  } close{*this, box, over_hidden_screen, forms_behind};
  while (box.self().value() == 0) {
    const InputEvent event = host_.next_input();
    // Taken before dispatch, which would hold the Escape and wait for a letter. A box with only OK
    // has nothing to cancel, so Escape answers OK there.
    if (event.type == InputEvent::Type::kKey && event.key == Key::kEscape) {
      return buttons == Buttons::kOk ? kAnswerOk : kAnswerCancel;
    }
    dispatch(event);
  }
  return box.self().value();
}

void Registry::screen_hide() {
  screen_hidden_ = true;
  // Dispatch ignores input while the screen is hidden, so the button release that would end the
  // capture may never be seen.
  mouse_capture_ = nullptr;
  host_.repaint();
}

void Registry::screen_show() {
  screen_hidden_ = false;
  // The narrator compares this count, so it introduces the same form anew after the screen was
  // away.
  ++screen_returns_;
  // The program that had the screen (the setup program, say) may have written files.
  for (const auto& [name, form] : forms_) form->read_lists_again();
  host_.repaint();
}

// Leaves by exception so that the message box loops on the way out unhook their boxes from the
// registry.
void Registry::end_program(int status) { throw ProgramEnd{status}; }

void Registry::beep() { host_.beep(); }

Form* Registry::form_at(int x, int y) const {
  // Searched from the back, since the last form drawn lies on top of the others.
  for (auto it = z_order_.rbegin(); it != z_order_.rend(); ++it) {
    if ((*it)->rect().contains(x, y)) return *it;
  }
  return nullptr;
}

namespace {

bool is_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
         (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// xterm's eight-bit meta: Alt sets a letter's eighth bit, which a UTF-8 terminal sends as the
// Latin-1 character ("ä" for Alt+D). 0 when `c` is none of those.
char32_t eight_bit_meta_letter(char32_t c) {
  // "ä" is 0xE4, and 0xE4 - 0x80 = 0x64, which is "d". Below 0x80 the unsigned subtraction wraps
  // to a huge number, which the range tests reject.
  const char32_t plain = c - 0x80;
  return c >= 0x80 && c <= 0xFF && plain < 0x80 && is_letter(plain) ? plain : 0;
}

}  // namespace

bool Registry::as_form_key(InputEvent& key, const Form& active) {
  const Control* focused = active.focused();
  // The hold ends with whatever key comes next. A second Escape is swallowed, a letter without
  // Ctrl gains Alt, and any other key goes on to the form unchanged.
  if (escape_held_) {
    escape_held_ = false;
    if (key.key == Key::kEscape) return false;
    if (key.key == Key::kChar && !key.ctrl && is_letter(key.ch)) key.alt = true;
    return true;
  }
  // With a drop-down open, Escape passes through to the control instead of being held.
  if (key.key == Key::kEscape && !(focused && focused->dropped_down())) {
    escape_held_ = true;
    return false;
  }
  // In a text box an accented letter is text; elsewhere it is one when no access key of the
  // form would take it (a list finds names by it).
  if (key.key == Key::kChar && !key.alt && !key.ctrl &&
      !(focused && focused->kind() == Kind::kTextBox)) {
    const char32_t letter = eight_bit_meta_letter(key.ch);
    if (letter != 0 && active.has_access_key(letter)) {
      key.ch = letter;
      key.alt = true;
    }
  }
  return true;
}

void Registry::dispatch(const InputEvent& event) {
  if (screen_hidden_) return;
  Form* active = active_form();
  if (event.type == InputEvent::Type::kKey) {
    InputEvent key = event;
    // The order matters: as_form_key may rewrite the key or consume it, and only a key that the
    // form then refuses is considered as an interrupt.
    if (!active || !as_form_key(key, *active) || active->handle_key(key)) return;
    const bool interrupt = key.key == Key::kChar && key.ctrl && !key.alt && key.ch == U'c';
    if (interrupt && interrupt_ != nullptr && modal_.empty()) interrupt_(*this);
    return;
  }
  if (event.type == InputEvent::Type::kPaste) {
    escape_held_ = false;
    if (active) active->handle_paste(event.text);
    return;
  }
  if (event.type != InputEvent::Type::kMouse) return;
  // Mere pointer movement or a release does not let go of a held Escape; a press or a wheel turn
  // does.
  if (event.action == MouseAction::kPress || event.action == MouseAction::kWheelUp ||
      event.action == MouseAction::kWheelDown) {
    escape_held_ = false;
  }
  mouse_seen_ = true;
  mouse_x_ = event.x;
  mouse_y_ = event.y;
  if (event.action == MouseAction::kMove || event.action == MouseAction::kRelease) {
    // Copied before the release clears the capture, so the control still receives that release.
    // Moves go to the captured control wherever the pointer is, and are dropped when there is
    // none.
    Control* captured = mouse_capture_;
    if (event.action == MouseAction::kRelease) mouse_capture_ = nullptr;
    if (captured && event.button == 0) captured->handle_mouse(event, true);
    return;
  }
  Form* target = form_at(event.x, event.y);
  if (!target) return;
  if (!modal_.empty() && target != modal_.back()) return;  // only the message box answers
  const bool wheel =
      event.action == MouseAction::kWheelUp || event.action == MouseAction::kWheelDown;
  // The wheel acts on the control under the pointer without moving the focus or raising the form.
  if (wheel) {
    if (Control* control = target->control_at(event.x, event.y))
      control->handle_mouse(event, false);
    return;
  }
  if (event.button != 0) return;
  // Must come before the capture is set below, because re-ordering a form drops any capture held
  // on it.
  if (target != active_form()) bring_to_front(*target);
  Control* control = target->control_at(event.x, event.y);
  // A click elsewhere on the form closes an open drop-down, even when it hits an empty spot or a
  // control that cannot take the focus.
  if (target->focused() && target->focused() != control) target->focused()->close_drop_down();
  if (!control || !control->can_focus()) return;
  target->set_focus(*control);
  // Set before the control handles the press: if that takes the form off the screen,
  // remove_from_z_order can clear the capture, whereas setting it afterwards would leave it
  // pointing at the departed form.
  mouse_capture_ = control;
  control->handle_mouse(event, false);
}

}  // namespace ravlo::forms
