/*
 * Goes through a small table of options that depend on a chosen file and clears those whose file
 * list no longer has a selection.
 */
#include "launcher/vanished_choices.h"

#include <string_view>

#include "platform/forms/form.h"

namespace ravlo::program {

void drop_vanished_choices(forms::Registry& registry) {
  struct Choice {
    std::string_view form;
    std::string_view file_list;
    std::string_view option;
  };
  static constexpr Choice kChoices[] = {
      {"CONFIG", "Configfile", "configop"},
      {"PLAYDEMO", "playdemofile", "pPlaydemo"},
  };
  for (const Choice& choice : kChoices) {
    forms::Control& option = registry.form("OPTION")[choice.option];
    // An option that is not on needs no file, so its chooser form is not even looked up.
    if (option.value() != 1) continue;
    forms::Form& chooser = registry.form(choice.form);
    if (!chooser.visible() && chooser[choice.file_list].file_name().empty()) option.set_value(0);
  }
}

}  // namespace ravlo::program
