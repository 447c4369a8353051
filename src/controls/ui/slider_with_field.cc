/*
 * Sets up the labelled slider it derives from with a range, a callback and a formatter that prints
 * whole numbers. Rounding happens only in the text; the value itself is not rounded here.
 */
#include "controls/ui/slider_with_field.h"

#include <fmt/format.h>

#include <cmath>

#include "controls/ui/value_entry.h"

namespace tandrel {

SliderWithField::SliderWithField(const std::string& label, double value, double min, double max,
                                 std::string suffix, std::function<void(double)> onChanged)
    : LabeledSlider(label, NumberFieldConfig{.value = value,
                                             .min = min,
                                             .max = max,
                                             .onChanged = std::move(onChanged),
                                             .format = [suffix = std::move(suffix)](double v) {
                                               // No "-0" for values just below zero.
                                               const double whole = std::round(v) + 0.0;
                                               // std::round(-0.4) yields -0.0, and adding 0.0 makes
                                               // it 0.0, so the suffix "%" gives "0%". Halves go
                                               // away from zero: 2.5 shows as "3%".
                                               return fmt::format("{:.0f}{}", whole, suffix);
                                             }}) {
  numberBox().set_size_request(56, -1);
}

}  // namespace tandrel
