// Small helpers on names and paths that the parts of ravlo-gamedir share. Case is ASCII
// case only: the names compared are those of DOS-era files and of lumps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravlo::gamedir {

std::string lower(std::string_view text);
std::string upper(std::string_view text);
// What follows the last "/" of `path` (all of it when there is none).
std::string base_name(std::string_view path);
// The folder that holds `path`: what comes before its last "/" ("." when there is none, "/"
// when that is the first).
std::string dir_name(std::string_view path);
// The parts of `text` between the separators; a trailing empty part is left out.
std::vector<std::string> split(std::string_view text, char separator);
// An environment variable's value; empty when it is not set.
std::string variable(const char* name);

}  // namespace ravlo::gamedir
