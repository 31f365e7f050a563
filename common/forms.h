// What the form folders (launcher/, dialogs/, choosers/) share: the definition of every form
// of the program, each defined in a source unit of its own and registered by the launcher.
// A form reaches another form by its name through the registry, never through this list.
#pragma once

#include "platform/forms/layout.h"

namespace ravlo::program {

// The layout and handler table of each form, one per source unit.
const forms::FormDefinition& ravlo_form();     // launcher/ravlo.cpp
const forms::FormDefinition& getver_form();    // launcher/getver.cpp
const forms::FormDefinition& option_form();    // dialogs/option.cpp
const forms::FormDefinition& skill_form();     // dialogs/skill.cpp
const forms::FormDefinition& map_form();       // dialogs/map.cpp
const forms::FormDefinition& map2_form();      // dialogs/map2.cpp
const forms::FormDefinition& turbo_form();     // dialogs/turbo.cpp
const forms::FormDefinition& netplay_form();   // dialogs/netplay.cpp
const forms::FormDefinition& ldgame_form();    // dialogs/ldgame.cpp
const forms::FormDefinition& config_form();    // choosers/config.cpp
const forms::FormDefinition& playdemo_form();  // choosers/playdemo.cpp
const forms::FormDefinition& record_form();    // choosers/record.cpp
const forms::FormDefinition& addfile_form();   // choosers/addfile.cpp

}  // namespace ravlo::program
