// The program's forms, and what the run button makes of them.
#pragma once

#include <string>
#include <string_view>

#include "platform/forms/layout.h"
#include "platform/forms/registry.h"

namespace ravlo::program {

inline constexpr std::string_view kMainForm = "RAVLO";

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

// Registers all thirteen forms; none is loaded yet.
void define_forms(forms::Registry& registry);

// The game's command line as the run button builds it from the controls' state now.
std::string game_command_line(forms::Registry& registry);

}  // namespace ravlo::program
