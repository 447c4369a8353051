/*
 * Wraps a GTK scale so that user moves are clamped, snapped to the divisions and reported, while
 * values set by code are not reported. The constructor sets the range before the value because
 * setValue() clamps to it.
 */
#include "controls/ui/compact_slider.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

CompactSlider::CompactSlider(double value, double min, double max,
                             std::function<void(double)> onChanged, std::optional<int> divisions)
    : Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL) {
  get_style_context()->add_class("compact-slider");
  set_draw_value(false);
  set_has_origin(true);
  signal_change_value().connect(sigc::mem_fun(*this, &CompactSlider::onChangeValue), false);
  setRange(min, max, divisions);
  setValue(value);
  setOnChanged(std::move(onChanged));
}

void CompactSlider::setRange(double min, double max, std::optional<int> divisions) {
  min_ = min;
  max_ = max;
  divisions_ = divisions;
  // GTK needs a minimum below the maximum, so only the widget's range is widened; min_ and max_
  // keep the given bounds.
  if (!(min < max)) max = min + 1;
  set_range(min, max);
  const double step = divisions && *divisions >= 1 ? (max - min) / *divisions : (max - min) / 100;
  set_increments(step, step * 10);
}

void CompactSlider::setValue(double value) {
  // NaN would pass through the clamp unchanged.
  if (std::isnan(value)) value = min_;
  set_value(std::clamp(value, std::min(min_, max_), std::max(min_, max_)));
}

void CompactSlider::setOnChanged(std::function<void(double)> onChanged) {
  onChanged_ = std::move(onChanged);
  set_sensitive(static_cast<bool>(onChanged_));
}

bool CompactSlider::onChangeValue(Gtk::ScrollType, double value) {
  if (!onChanged_) return true;
  value = std::clamp(value, min_, max_);
  if (divisions_ && *divisions_ >= 1) {
    const double step = (max_ - min_) / *divisions_;
    // With 0..10 in 4 divisions the step is 2.5, so 6 rounds to 2 steps and becomes 5.
    value = min_ + std::round((value - min_) / step) * step;
  }
  set_value(value);
  onChanged_(value);
  // Stops GTK's default handler, which would otherwise apply the unsnapped value.
  return true;
}

}  // namespace tandrel
