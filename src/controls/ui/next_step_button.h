#pragma once

#include <functional>
#include <string>

#include "controls/ui/gradient_button.h"

namespace tandrel {

// The one call to action that leads to the next step of a workflow: a
// gradient button with the icon, the label and the action (disabled
// without one). Icon, label and action change in place.
class NextStepButton : public GradientButton {
 public:
  NextStepButton(const std::string& icon, const std::string& label, std::function<void()> action);
};

}  // namespace tandrel
