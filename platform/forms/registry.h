// The form registry: every form by name, the z-order, the desktop, the message box and the
// program-wide operations. It is the program's one piece of global state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/files.h"
#include "platform/forms/form.h"
#include "platform/forms/host.h"
#include "platform/forms/layout.h"

namespace ravlo::forms {

struct Desktop {
  std::uint8_t fill = 176;  // code page 437 code
  int fg = 7;
  int bg = 1;
  int title_bg = 1;  // the active form's title line
  int title_fg = 15;
};

enum class Buttons { kOk, kOkCancel, kRetryCancel };
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerRetry = 4;

// What a program built on the forms keeps beyond its controls (how it was started, what it
// hands back when it ends). The registry holds it so that handlers can reach it.
class ProgramState {
 public:
  virtual ~ProgramState() = default;
};

class Registry {
 public:
  Registry(Host& host, const Files& files);
  ~Registry();

  void define(const FormDefinition& definition);
  // A form by name, without regard to case; loaded (load event) on first touch.
  Form& form(std::string_view name);
  bool loaded(std::string_view name) const;
  // Every defined form's name, in upper case, loaded or not.
  std::vector<std::string> form_names() const;
  // Loads the program's first form and shows it, unless its load event hid it.
  Form& start(std::string_view name);
  // Whether `form` is the one `start` loaded: the program's main window.
  bool is_main_form(const Form& form) const;

  // Visible forms, bottom first; the last is the active one. A message box, while open, is
  // the last.
  const std::vector<Form*>& z_order() const { return z_order_; }
  Form* active_form() const { return z_order_.empty() ? nullptr : z_order_.back(); }

  const Desktop& desktop() const { return desktop_; }
  void set_desktop_fill(std::uint8_t cp437_code);
  void set_desktop_foreground(int colour);
  void set_desktop_background(int colour);
  void set_title_background(int colour);
  void set_title_foreground(int colour);

  // A modal box centred on the screen; returns 1 OK, 2 Cancel, 4 Retry.
  int message_box(std::string_view message, Buttons buttons, std::string_view title);
  bool modal() const { return !modal_.empty(); }

  // Every form leaves the screen (the screen is not cleared) / every visible form returns.
  void screen_hide();
  void screen_show();
  bool screen_hidden() const { return screen_hidden_; }
  // Counts the times the screen came back from another program.
  unsigned long screen_returns() const { return screen_returns_; }

  [[noreturn]] void end_program(int status = 0);
  void beep();

  // What the program does on Ctrl+C, the terminal's interrupt key (asking whether to end,
  // say), where the form and its controls do not take the key and no message box waits
  // for an answer. Without one, Ctrl+C does nothing there.
  using InterruptHandler = void (*)(Registry& registry);
  void set_interrupt_handler(InterruptHandler handler) { interrupt_ = handler; }

  // The file system as the file controls see it.
  const Files& files() const { return files_; }
  // The program around the forms (what runs commands and owns the file system is reached
  // through it).
  Host& host() const { return host_; }
  // Not owned; nullptr when the program keeps nothing beyond its controls.
  ProgramState* program_state() const { return program_state_; }
  void set_program_state(ProgramState* state) { program_state_ = state; }

  // Input for the forms: keys and pastes to the active form, the mouse through the z-order.
  // A lone Escape where it has no action of its own (everywhere but in a message box and an
  // open drive list) waits, however long, for the next key and makes a letter Alt+letter;
  // another Escape, a click or any other key lets it go.
  void dispatch(const screen::InputEvent& event);
  bool escape_held() const { return escape_held_; }
  // Where the mouse pointer was last seen; false before any mouse event.
  bool mouse_seen() const { return mouse_seen_; }
  int mouse_x() const { return mouse_x_; }
  int mouse_y() const { return mouse_y_; }
  Form* form_at(int x, int y) const;  // the topmost visible form under a screen cell

 private:
  friend class Form;
  void bring_to_front(Form& form);
  unsigned long count_show() { return ++shows_; }
  void remove_from_z_order(Form& form);
  // The key as `active` takes it (Alt+letter after a held Escape or as eight-bit meta);
  // false when it is taken here (an Escape held, or let go by another).
  bool as_form_key(screen::InputEvent& key, const Form& active);

  Host& host_;
  const Files& files_;
  std::map<std::string, const FormDefinition*> definitions_;  // upper-case names
  std::map<std::string, std::unique_ptr<Form>> forms_;
  std::vector<Form*> z_order_;
  Desktop desktop_;
  std::vector<Form*> modal_;  // open message boxes, innermost last
  bool screen_hidden_ = false;
  bool mouse_seen_ = false;
  int mouse_x_ = 0;
  int mouse_y_ = 0;
  Control* mouse_capture_ = nullptr;  // the control a mouse press started on
  ProgramState* program_state_ = nullptr;
  InterruptHandler interrupt_ = nullptr;
  std::string main_form_;    // its upper-case name
  unsigned long shows_ = 0;  // forms shown so far
  unsigned long screen_returns_ = 0;
  bool escape_held_ = false;  // a lone Escape waits for its letter
};

}  // namespace ravlo::forms
