// A bug in a form's own handler (a control name that does not exist) is never taken for a
// drive that is not ready or a directory that is gone: on every road by which the file
// lists change directory, it ends the program with its own message and status 1, as any
// other error that no handler traps does.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "choosers/file_choice.h"
#include "common/forms.h"
#include "launcher/invocation.h"
#include "launcher/remembered.h"
#include "launcher/session.h"
#include "tests/choosers/chooser_session.h"

namespace ravlo::choosers_test {
namespace {

// Set by a test once its road is prepared: from then on the directory list's change handler
// of CONFIG asks for a control that CONFIG does not have.
std::atomic<bool> bug_armed = false;

forms::Handler real_directory_change() {
  for (const forms::HandlerRow& row : program::config_form().handlers) {
    if (row.control == "configdirec" && row.event == forms::Event::kChange) return row.handler;
  }
  ADD_FAILURE() << "CONFIG has no change handler of configdirec";
  return nullptr;
}

void buggy_directory_change(forms::Form& self) {
  real_directory_change()(self);
  if (bug_armed) self["Label9"].set_caption("");
}

// CONFIG as the program defines it, with the directory list's change handler above.
const forms::FormDefinition& buggy_config() {
  static const forms::FormDefinition definition = [] {
    forms::FormDefinition copy = program::config_form();
    for (forms::HandlerRow& row : copy.handlers) {
      if (row.control == "configdirec" && row.event == forms::Event::kChange)
        row.handler = buggy_directory_change;
    }
    return copy;
  }();
  return definition;
}

constexpr std::string_view kBug = "Form CONFIG has no control Label9";

// The program ended by the bug, as the user sees it: no message box about drives, status 1,
// and the bug's own message as Ravlo's last line.
void expect_the_bug(testing::Ui& ui) {
  EXPECT_TRUE(ui.ended()) << ui.screen_text();
  EXPECT_FALSE(ui.shows(program::choosers::kDriveNotReady)) << ui.screen_text();
  EXPECT_EQ(ui.status(), 1);
  EXPECT_EQ(ui.error(), kBug);
  EXPECT_EQ(program::note_text(ui.error()), "ravlo: Form CONFIG has no control Label9\n");
}

class HandlerBug : public ::testing::Test {
 protected:
  HandlerBug() {
    bug_armed = false;
    drives_.c.dir("GAME/SUB");
    drives_.d.file("X.CFG");
  }
  ~HandlerBug() override { bug_armed = false; }

  // The program with the buggy CONFIG, past the About window.
  void start(program::Session* session = nullptr) {
    drives_.c.file("GAME/DOOM.EXE", "MZ");
    program::define_forms(ui_.registry());
    ui_.define(buggy_config());
    if (session != nullptr) ui_.registry().set_program_state(session);
    ui_.start(program::kMainForm);
    ui_.alt('d');  // "&DOOM"
  }

  Drives drives_;
  testing::Ui ui_{drives_.options()};
};

TEST_F(HandlerBug, OnAChangeOfDrive) {
  start();
  forms::Form& config = open_from_options(ui_, 'c', "CONFIG");
  ASSERT_TRUE(config.visible()) << ui_.screen_text();
  bug_armed = true;
  click_drive(ui_, config["configdrive"], 'D');
  expect_the_bug(ui_);
}

// A directory deleted while Setup had the screen: the list goes up to the nearest one still
// there when the program takes the screen back.
TEST_F(HandlerBug, OnTheWayUpFromADeletedDirectory) {
  start();
  forms::Form& config = open_from_options(ui_, 'c', "CONFIG");
  open_directory(ui_, config["configdirec"], "SUB");
  ASSERT_EQ(config["configdirec"].path(), "C:\\GAME\\SUB");
  ui_.alt('f');  // the chooser
  ui_.alt('f');  // the options dialog
  std::filesystem::remove(drives_.game() + "/SUB");
  bug_armed = true;
  ui_.alt('s');  // "Run &Setup"
  expect_the_bug(ui_);
}

TEST_F(HandlerBug, OnPuttingBackARememberedDirectory) {
  program::Session session;
  session.remembered =
      program::Remembered{"DOOM", {{"CONFIG", "configdirec", "path", "C:\\GAME\\SUB"}}, {}};
  bug_armed = true;
  start(&session);
  expect_the_bug(ui_);
  EXPECT_TRUE(session.notes.empty()) << session.notes.front();
}

}  // namespace
}  // namespace ravlo::choosers_test
