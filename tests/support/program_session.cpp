#include "tests/support/program_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "launcher/program.h"
#include "platform/forms/form.h"

namespace ravlo::testing {

namespace {

// What the About window looks for in the current directory.
const char* executable(Game game) { return game == Game::kDoom ? "DOOM.EXE" : "DOOM2.EXE"; }

}  // namespace

void start_program(Ui& ui) {
  program::define_forms(ui.registry());
  ui.start(program::kMainForm);
}

void start_in(Ui& ui, Game game, const std::string& game_directory) {
  std::filesystem::create_directories(game_directory);
  std::ofstream(game_directory + "/" + executable(game), std::ios::binary) << "MZ";
  start_program(ui);
  ui.alt(game == Game::kDoom ? 'd' : 'm');  // "&DOOM" / "DOO&M II"
  ASSERT_TRUE(ui.form("RAVLO").visible()) << ui.screen_text();
}

void start_for(Ui& ui, Game game) { start_in(ui, game, ui.root()); }

std::string run_game(Ui& ui) {
  ui.alt('d');  // "Run &DOOM" / "Run &Doom II"
  EXPECT_TRUE(ui.ended()) << ui.screen_text();
  if (ui.commands().empty()) return "<nothing was run>";
  return ui.commands().back();
}

}  // namespace ravlo::testing
