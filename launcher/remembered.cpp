#include "launcher/remembered.h"

#include <sys/stat.h>

#include <set>

#include "common/main_wads.h"
#include "platform/app/app.h"
#include "platform/dos/filesystem.h"
#include "platform/dos/quoting.h"
#include "platform/forms/form.h"
#include "platform/forms/text.h"

namespace ravlo::program {
namespace {

using forms::Control;
using forms::Event;
using forms::Form;
using forms::Kind;
using forms::Restored;

// The extra-WAD dialog's slots, and the About window's button of each game.
constexpr std::string_view kWadForm = "ADDFILE";
constexpr int kFirstWadSlot = 3;  // Label3 ... Label15
constexpr int kLastWadSlot = 15;
constexpr std::string_view kGameForm = "GETVER";
constexpr std::string_view kMainWindow = "RAVLO";
constexpr std::string_view kGameLabel = "check";
constexpr std::pair<std::string_view, std::string_view> kGameButtons[] = {
    {"DOOM", "DOOMBUT"},
    {"DOOM II", "DOOMIIBUT"},
};
constexpr std::string_view kFinishCaption = "&Finished";

std::string wad_slot(int slot) { return "Label" + std::to_string(slot); }

// A file named by a DOS path (or a name in the current directory) exists.
bool exists_as(const dos::FileSystem& files, std::string_view dos_path) {
  const std::optional<std::string> host = files.to_host(dos_path);
  if (!host) return false;
  struct stat status {};
  if (::stat(host->c_str(), &status) != 0) return false;
  return S_ISREG(status.st_mode);
}

forms::State state_of(const RememberedControl& kept) { return {kept.kind, kept.value}; }

struct Restorer {
  forms::Registry& registry;
  std::vector<std::string> notes;
  std::set<const Form*> replayed;        // forms whose selected option button was chosen again
  std::set<const Form*> lost_directory;  // its files are gone with it: said once

  // A list box's rows come from an option button's click (an episode's maps): when the
  // remembered item is not there and the selected option button was chosen again before
  // the choices were saved, it is chosen again now.
  Restored replay_and_retry(Control& list, const RememberedControl& kept) {
    Form& form = list.form();
    if (replayed.contains(&form)) return Restored::kNoSuchItem;
    replayed.insert(&form);
    for (int n = 1; n < form.control_count(); ++n) {
      if (form[n].kind() == Kind::kOptionButton && form[n].value() == 1) {
        form.raise(form[n], Event::kClick);
        break;
      }
    }
    return list.restore(state_of(kept));
  }

  void put_back(Control& control, const RememberedControl& kept) {
    // A directory that is gone or cannot be read takes the file chosen in it along: the file
    // list shows another directory then, whose file of the same name the user never chose.
    if (kept.kind == "file" && lost_directory.contains(&control.form())) return;
    Restored outcome = control.restore(state_of(kept));
    if (outcome == Restored::kNoSuchItem) outcome = replay_and_retry(control, kept);
    const std::string& value = kept.value;
    switch (outcome) {
      case Restored::kDone:
      case Restored::kNoSuchItem:  // the rows are not what they were: nothing to say
        return;
      case Restored::kNoSuchDrive:
        notes.push_back("the remembered drive " + value + " is gone; left out");
        return;
      case Restored::kDriveNotReady:
        notes.push_back("the remembered drive " + value + " is not ready; left out");
        return;
      case Restored::kNoSuchDirectory:
        lost_directory.insert(&control.form());
        notes.push_back("the remembered directory " + value + " is gone; left out");
        return;
      case Restored::kUnreadableDirectory:
        lost_directory.insert(&control.form());
        notes.push_back("the remembered directory " + value + " cannot be read; left out");
        return;
      case Restored::kNoSuchFile:
        notes.push_back("the remembered file " + dos::join_dos_path(control.path(), value) +
                        " is gone; left out");
        return;
    }
  }

  void wads(const std::vector<std::string>& kept) {
    Form& addfile = registry.form(kWadForm);
    int slot = kFirstWadSlot;
    for (const std::string& wad : kept) {
      if (slot > kLastWadSlot) break;
      // A hand-made file gets no further than the add button would have let it.
      const std::string_view file = std::string_view(wad).substr(wad.find_last_of('\\') + 1);
      if (is_main_wad(file) || !dos::command_word(wad)) {
        notes.push_back("the remembered WAD " + wad + " cannot be added; left out");
        continue;
      }
      if (!exists_as(app::files_of(registry), wad)) {
        notes.push_back("the remembered WAD " + wad + " is gone; left out");
        continue;
      }
      addfile[wad_slot(slot++)].set_caption(wad);
    }
  }
};

// The control a remembered line names, when its form is among `form_names` (the defined
// ones, in upper case), and it exists and takes that setting with a value of that shape.
Control* named_control(forms::Registry& registry, const std::set<std::string>& form_names,
                       const RememberedControl& kept) {
  if (!form_names.contains(forms::upper_ascii(kept.form))) return nullptr;
  Control* control = registry.form(kept.form).find(kept.control);
  if (control == nullptr || !control->accepts(state_of(kept))) return nullptr;
  return control;
}

}  // namespace

Remembered collect_choices(forms::Registry& registry) {
  Remembered remembered;
  if (registry.loaded(kMainWindow)) {
    const std::string& game = registry.form(kMainWindow)[kGameLabel].caption();
    for (const auto& [name, button] : kGameButtons) {
      if (game == name) remembered.game = game;
    }
  }
  for (const std::string& form_name : registry.form_names()) {
    if (!registry.loaded(form_name)) continue;  // still as designed: nothing to keep
    Form& form = registry.form(form_name);
    for (int n = 1; n < form.control_count(); ++n) {
      const Control& control = form[n];
      // A control the user cannot change shows what the others make of it.
      if (!control.enabled()) continue;
      std::optional<forms::State> state = control.state();
      if (!state) continue;
      remembered.controls.push_back(
          {form.name(), control.name(), std::move(state->what), std::move(state->value)});
    }
  }
  if (registry.loaded(kWadForm)) {
    Form& addfile = registry.form(kWadForm);
    for (int slot = kFirstWadSlot; slot <= kLastWadSlot; ++slot) {
      const std::string& caption = addfile[wad_slot(slot)].caption();
      if (caption != kEmptyWadSlot) remembered.wads.push_back(caption);
    }
  }
  return remembered;
}

void focus_remembered_game(forms::Registry& registry, const Remembered& remembered) {
  for (const auto& [name, button] : kGameButtons) {
    if (remembered.game == name) {
      Form& about = registry.form(kGameForm);
      about.set_focus(about[button]);
    }
  }
}

std::vector<std::string> restore_choices(forms::Registry& registry, const Remembered& remembered) {
  // Every line is checked before anything changes, so that a file that does not fit these
  // forms is not half applied.
  const std::vector<std::string> names = registry.form_names();
  const std::set<std::string> form_names(names.begin(), names.end());
  std::vector<std::pair<Control*, const RememberedControl*>> controls;
  for (const RememberedControl& kept : remembered.controls) {
    Control* control = named_control(registry, form_names, kept);
    if (control == nullptr) {
      return {"the remembered " + kept.form + " " + kept.control + " " + kept.kind +
              " does not fit this Ravlo; nothing was put back"};
    }
    controls.emplace_back(control, &kept);
  }
  std::set<const Form*> visible_before;
  for (const Form* form : registry.z_order()) visible_before.insert(form);

  Restorer restorer{registry, {}, {}, {}};
  for (int stage = 0; stage <= static_cast<int>(forms::RestoreStage::kSelection); ++stage) {
    for (const auto& [control, kept] : controls) {
      if (static_cast<int>(control->restore_stage()) == stage) restorer.put_back(*control, *kept);
    }
  }
  restorer.wads(remembered.wads);

  // The dialogs that the check boxes opened are finished as the user would finish them,
  // the last opened first, then put away with every form they opened in turn.
  std::vector<Form*> opened;
  for (Form* form : registry.z_order()) {
    if (!visible_before.contains(form)) opened.insert(opened.begin(), form);
  }
  for (Form* form : opened) {
    if (!form->visible()) continue;
    for (int n = 1; n < form->control_count(); ++n) {
      Control& button = (*form)[n];
      if (button.kind() == Kind::kCommandButton && button.caption() == kFinishCaption) {
        form->raise(button, Event::kClick);
        break;
      }
    }
  }
  const std::vector<Form*> now_visible = registry.z_order();
  for (Form* form : now_visible) {
    if (!visible_before.contains(form)) form->hide();
  }
  if (!registry.z_order().empty()) registry.z_order().back()->show();
  return restorer.notes;
}

}  // namespace ravlo::program
