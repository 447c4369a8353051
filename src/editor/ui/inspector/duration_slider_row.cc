/*
 * Lays out a duration row whose callers deal in whole milliseconds while the slider deals in
 * seconds. The constructor wires the slider's changes to the caller's callback, and setValue()
 * converts the other way.
 */
#include "editor/ui/inspector/duration_slider_row.h"

#include <cmath>

#include <fmt/format.h>

#include "controls/ui/compact_slider.h"
#include "editor/keyframe_controls.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

DurationSliderRow::DurationSliderRow(const std::string& label, int64_t valueMs, double minSeconds,
                                     double maxSeconds, double stepSeconds,
                                     std::function<void(int64_t)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      label_(label),
      divisions_(durationSliderDivisions(minSeconds, maxSeconds, stepSeconds)) {
  label_.set_xalign(0);
  label_.set_size_request(130, -1);
  // Wrapping with a natural width of one character keeps a long label inside the requested 130 px
  // instead of widening the row.
  label_.set_line_wrap(true);
  label_.set_max_width_chars(1);
  slider_ = Gtk::make_managed<CompactSlider>(
      double(valueMs) / 1000, minSeconds, maxSeconds,
      [onChanged = std::move(onChanged)](double seconds) {
        // Rounding, not truncating, keeps a product just under a whole number from losing a
        // millisecond.
        if (onChanged) onChanged(std::llround(seconds * 1000));
      },
      divisions_);
  value_.set_xalign(1);
  value_.set_size_request(48, -1);
  pack_start(label_, Gtk::PACK_SHRINK);
  pack_start(*slider_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(value_, Gtk::PACK_SHRINK);
  setValue(valueMs);
}

void DurationSliderRow::setValue(int64_t valueMs) {
  // For 1340 ms the slider gets 1.34 and the text reads 1.3.
  const double seconds = double(valueMs) / 1000;
  slider_->setValue(seconds);
  value_.set_text(currentTexts().secondsShort(fmt::format("{:.1f}", seconds)));
}

}  // namespace tandrel
