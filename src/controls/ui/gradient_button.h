#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/ui/accent_button.h"

namespace tandrel {

class FrameTween;

// The primary call to action: the brand gradient with a white icon and bold
// label. Without an action it is disabled and drawn at half opacity; the
// opacity eases over 200 ms when the action comes or goes.
class GradientButton : public AccentButton {
 public:
  GradientButton(const std::string& label, const std::string& icon,
                 std::function<void()> action = {});
  ~GradientButton() override;

  void setAction(std::function<void()> action);
  bool hasAction() const { return static_cast<bool>(action_); }
  // The opacity the button is easing to (1 or 0.5).
  double targetOpacity() const;

 private:
  std::function<void()> action_;
  std::unique_ptr<FrameTween> fade_;
};

}  // namespace tandrel
