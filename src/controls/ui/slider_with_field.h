#pragma once

#include <functional>
#include <string>

#include "controls/ui/labeled_slider.h"

namespace tandrel {

// A labelled slider over min..max with a 56 px number field that shows the
// value rounded to a whole number followed by a suffix ("40%", "-90°"). A
// typed number is read locale-free and clamped to the range before it is
// passed on. Updated in place like LabeledSlider.
class SliderWithField : public LabeledSlider {
 public:
  SliderWithField(const std::string& label, double value, double min, double max,
                  std::string suffix, std::function<void(double)> onChanged);
};

}  // namespace tandrel
