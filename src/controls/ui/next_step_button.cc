/*
 * Builds a GradientButton from the same three values and gives it a fixed widget name.
 */
#include "controls/ui/next_step_button.h"

namespace tandrel {

NextStepButton::NextStepButton(const std::string& icon, const std::string& label,
                               std::function<void()> action)
    : GradientButton(label, icon, std::move(action)) {
  set_name("next-step-button");
}

}  // namespace tandrel
