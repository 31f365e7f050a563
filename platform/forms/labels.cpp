// Labels, picture boxes and the form's own control: the kinds that show text and hold other
// controls, and how they are said.
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/kind.h"
#include "platform/forms/registry.h"

namespace ravlo::forms {

namespace {

void describe_form(const Control& self, Description& d) {
  d.name = caption_of(self);
  if (!self.spoken().alert) {
    d.role = self.form().registry().is_main_form(self.form()) ? "window" : "dialog";
  }
}

void describe_label(const Control& label, Description& d) { d.name = caption_of(label); }

// A group is named by the form, or by the labels inside it; one that holds items (the WAD
// slots) says those that are filled.
void describe_group(const Control& box, Description& d) {
  d.role = "group";
  d.position = stop_position(box);
  if (!box.spoken().item.empty()) {
    d.name = box.spoken().name;
    for (const Item& item : items_of(box)) {
      const std::string caption = item_caption(*item.label);
      if (caption.empty() || caption == box.spoken().none) continue;
      d.state += (d.state.empty() ? "" : ", ") + item.name + ", " + caption;
    }
    if (d.state.empty()) d.state = "empty";
    return;
  }
  if (!box.spoken().name.empty()) {
    d.name = box.spoken().name;
    return;
  }
  for (const Control* label : labels_inside(box, false))
    d.name = run_on(d.name, caption_of(*label));
}

}  // namespace

const Control::Behaviour Control::kFormKind = {
    .takes_focus = false,
    .describe = describe_form,
};

const Control::Behaviour Control::kLabelKind = {
    .takes_focus = false,
    .describe = describe_label,
};

const Control::Behaviour Control::kPictureBoxKind = {
    .framed = &Control::always_framed,
    .describe = describe_group,
};

}  // namespace ravlo::forms
