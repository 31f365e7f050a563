// The program as whoever starts it sees it (launcher/main.cpp, the tests, the benchmarks):
// every form registered, the form it starts with, and the command line the run button builds.
#pragma once

#include <string>
#include <string_view>

#include "platform/forms/registry.h"

namespace ravlo::program {

inline constexpr std::string_view kMainForm = "RAVLO";

// Registers all thirteen forms; none is loaded yet.
void define_forms(forms::Registry& registry);

// The game's command line as the run button builds it from the controls' state now.
std::string game_command_line(forms::Registry& registry);

}  // namespace ravlo::program
