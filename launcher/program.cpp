// The program's thirteen forms, registered under their names: the one unit that knows every
// form folder, linked above them all (ravlo_program).
#include "launcher/program.h"

#include "common/forms.h"

namespace ravlo::program {

void define_forms(forms::Registry& registry) {
  for (const forms::FormDefinition* definition :
       {&ravlo_form(), &getver_form(), &option_form(), &skill_form(), &map_form(), &map2_form(),
        &turbo_form(), &netplay_form(), &ldgame_form(), &config_form(), &playdemo_form(),
        &record_form(), &addfile_form()}) {
    registry.define(*definition);
  }
}

}  // namespace ravlo::program
