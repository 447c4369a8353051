/*
 * Shows an on/off value as an icon button that does not switch itself: a click passes the opposite
 * value to the callback, and the look changes only through setValue().
 */
#include "captions/ui/style_toggle_button.h"

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "core/main_loop.h"

namespace tandrel {

StyleToggleButton::StyleToggleButton(const std::string& icon, const std::string& tooltip,
                                     bool value, std::function<void(bool)> onChanged)
    : value_(!value), onChanged_(std::move(onChanged)) {
  get_style_context()->add_class("style-toggle-button");
  set_relief(Gtk::RELIEF_NONE);
  icon_ = Gtk::make_managed<MaterialIcon>(icon, 18);
  add(*icon_);
  nameIconButton(*this, tooltip);
  // value_ was started as the opposite, so this call passes setValue()'s equality check and sets
  // the first look.
  setValue(value);
  signal_clicked().connect([this] {
    runGuarded([this] {
      if (onChanged_) onChanged_(!value_);
    });
  });
}

void StyleToggleButton::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  icon_->setColor(value ? std::optional<Rgba>(kBrandAccent) : std::nullopt);
  if (value) {
    get_style_context()->add_class("on");
  } else {
    get_style_context()->remove_class("on");
  }
}

}  // namespace tandrel
