// A small form on the real terminal back end, for the end-to-end test in tmux: buttons, a
// check box with an access key, a list and a text box, and "E&xit" to end.
#include <exception>
#include <iostream>
#include <string>

#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/interpreter.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/terminal/terminal_backend.h"

namespace {

using ravlo::forms::Event;
using ravlo::forms::Form;
using ravlo::forms::Kind;

// These numbers must match the "no." column in showcase_form(), since the handlers reach controls
// by number: self[kLoud] is control 3, chkLoud. Renumber both together.
constexpr int kStatus = 1;
constexpr int kLoud = 3;
constexpr int kColours = 4;
constexpr int kName = 5;

void showcase_load(Form& self) {
  for (const char* colour : {"Red", "Green", "Blue", "Brown"}) self[kColours].add_item(colour);
}

void ok_click(Form& self) {
  self[kStatus].set_caption("OK pressed; name: " + self[kName].selected_text() +
                            "; colour: " + self[kColours].selected_text());
}

// Only a value of exactly 1 counts as on; any other value shows "Loud is off".
void loud_click(Form& self) {
  self[kStatus].set_caption(self[kLoud].value() == 1 ? "Loud is on" : "Loud is off");
}

void exit_click(Form& self) { self.registry().end_program(0); }

// The static local is built on the first call and lives until the program ends, so the returned
// reference stays valid. Handlers are tied to controls by name, so renaming cmdOk means changing
// both its row and its event entry. Tab order starts at txtName with 0, then cmdOk with 1.
const ravlo::forms::FormDefinition& showcase_form() {
  static const ravlo::forms::FormDefinition definition{
      {"SHOWCASE", "Showcase", 3, 10, 17, 56},
      {
          // clang-format off
          // no. name       kind                 caption      top left h  w   tab
          {1, "lblStatus", Kind::kLabel,         "Ready",     0,  1,  1, 50, 5},
          {2, "cmdOk",     Kind::kCommandButton, "&OK",       2,  1,  3, 12, 1},
          {3, "chkLoud",   Kind::kCheckBox,      "&Loud",     6,  1,  1, 12, 2},
          {4, "lstColours", Kind::kListBox,      "",          2,  20, 6, 16, 3},
          {5, "txtName",   Kind::kTextBox,       "",          9,  1,  3, 30, 0},
          {6, "cmdExit",   Kind::kCommandButton, "E&xit",     11, 38, 3, 12, 4},
          // clang-format on
      },
      {
          {"", Event::kLoad, showcase_load},
          {"cmdOk", Event::kClick, ok_click},
          {"chkLoud", Event::kClick, loud_click},
          {"cmdExit", Event::kClick, exit_click},
      }};
  return definition;
}

}  // namespace

int main() {
  using namespace ravlo;
  app::Outcome outcome;
  // The back end, files and app live only inside this block, so they are destroyed, app first,
  // before any error is printed below.
  try {
    terminal::TerminalBackend backend;
    dos::FileSystem files = dos::FileSystem::from_host();
    app::App app(backend, files, dos::Interpreter::host_environment());
    // The form has to be defined before run() asks for it by the same name, "SHOWCASE".
    app.registry().define(showcase_form());
    outcome = app.run("SHOWCASE");
  } catch (const std::exception& error) {
    // Status 1 keeps the exit code a failure even if what() is empty and the message below is
    // skipped.
    outcome = {1, error.what()};
  }
  if (!outcome.error.empty()) {
    std::cerr << "ravlo_showcase: " << outcome.error << '\n';
    return 1;
  }
  return outcome.status;
}
