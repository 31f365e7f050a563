// The DOOM map dialog: an episode button fills the list with that episode's nine maps, and
// the list's selection is the starting map.
#include <array>
#include <string>
#include <string_view>

#include "common/forms.h"
#include "platform/forms/form.h"

namespace ravlo::program {
namespace {

using forms::Event;
using forms::Form;
using forms::Kind;

constexpr int kMaplist = 2;

// The nine maps of each episode in list order, one column per episode button. Each name
// carries its episode digit in the 2nd character and its map digit in the 4th, which is what
// the run button passes to the game.
constexpr int kMapsPerEpisode = 9;
constexpr int kEpisodes = 3;
using MapTable = std::array<std::array<std::string_view, kEpisodes>, kMapsPerEpisode>;
constexpr MapTable kMapNames = {{
    // clang-format off
    // ep1op                      ep2op                        ep3op
    {"E1M1: Hanger",             "E2M1: Deimos Anomaly",      "E3M1: Hell Keep"},
    {"E1M2: Nuclear Plant",      "E2M2: Containment Area",    "E3M2: Slough of Despair"},
    {"E1M3: Toxin Refinery",     "E2M3: Refinery",            "E3M3: Pandemonium"},
    {"E1M4: Command Control",    "E2M4: Deimos Lab",          "E3M4: House of Pain"},
    {"E1M5: Phobos Lab",         "E2M5: Command Center",      "E3M5: Unholy Cathedral"},
    {"E1M6: Central Processing", "E2M6: Halls of the Damned", "E3M6: Mt. Erebus"},
    {"E1M7: Computer Station",   "E2M7: Spawning Vats",       "E3M7: Limbo"},
    {"E1M8: Phobos Anomaly",     "E2M8: Tower of Babel",      "E3M8: Dis"},
    {"E1M9: Military Base",      "E2M9: Fortress of Mystery", "E3M9: Warrens"},
    // clang-format on
}};

// Empties the list and fills it with one episode; nothing is selected afterwards, so a map
// chosen in another episode is dropped.
void fill_maplist(Form& self, int episode) {
  forms::Control& maplist = self[kMaplist];
  while (maplist.list_count() > 0) maplist.remove_item(0);
  for (int position = 0; position < kMapsPerEpisode; ++position) {
    maplist.add_item(std::string(kMapNames[position][episode]), position);
  }
}

void finishmap_click(Form& self) { self.hide(); }
void ep1op_click(Form& self) { fill_maplist(self, 0); }
void ep2op_click(Form& self) { fill_maplist(self, 1); }
void ep3op_click(Form& self) { fill_maplist(self, 2); }

}  // namespace

const forms::FormDefinition& map_form() {
  // clang-format off
  static constexpr forms::ControlRow kControls[] = {
          // no. name       kind                  caption                   top left h   w   tab
          {1, "Finishmap", Kind::kCommandButton, "&Finished",              12, 2,  3,  35, 0},
          {2, "Maplist",   Kind::kListBox,       "",                       1,  2,  11, 35, 1, {.spoken = {.name = "Maps"}}},
          {3, "ep1op",     Kind::kOptionButton,  "&Knee Deep in the Dead", 15, 2,  1,  26, 2, {.value = 1}},
          {4, "ep2op",     Kind::kOptionButton,  "&The Shores of Hell",    16, 2,  1,  26, 3},
          {5, "ep3op",     Kind::kOptionButton,  "&Inferno",               17, 2,  1,  26, 4},
  };
  // clang-format on
  static_assert(forms::row_named(kControls, kMaplist, "Maplist"));
  static const forms::FormDefinition definition{
      {"MAP", "Map", 3, 22, 20, 40},
      {std::begin(kControls), std::end(kControls)},
      {
          {"Finishmap", Event::kClick, finishmap_click},
          {"ep1op", Event::kClick, ep1op_click},
          {"ep2op", Event::kClick, ep2op_click},
          {"ep3op", Event::kClick, ep3op_click},
      },
  };
  return definition;
}

}  // namespace ravlo::program
