/*
 * Ties a button's sensitivity and opacity to whether it has an action. The base button gets a
 * fixed lambda that looks up action_ when it runs, so setAction swaps the action without
 * reconnecting.
 */
#include "controls/ui/gradient_button.h"

#include "controls/easing.h"
#include "controls/ui/frame_tween.h"

namespace tandrel {

GradientButton::GradientButton(const std::string& label, const std::string& icon,
                               std::function<void()> action)
    : AccentButton(label, icon, [this] {
        if (action_) action_();
      }) {
  get_style_context()->add_class("gradient-button");
  // Must come before the move below, which would leave the parameter unfit for this test.
  fade_ = std::make_unique<FrameTween>(*this, 200, kEaseInOutCubic, action ? 1.0 : 0.5,
                                       [this](double value) { set_opacity(value); });
  action_ = std::move(action);
  // FrameTween does not report its initial value, so it is applied here.
  set_opacity(fade_->value());
  set_sensitive(static_cast<bool>(action_));
}

GradientButton::~GradientButton() = default;

void GradientButton::setAction(std::function<void()> action) {
  action_ = std::move(action);
  set_sensitive(static_cast<bool>(action_));
  fade_->animateTo(action_ ? 1.0 : 0.5);
}

double GradientButton::targetOpacity() const { return fade_->target(); }

}  // namespace tandrel
