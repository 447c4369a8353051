#pragma once

#include <optional>

#include "app/brand_colors.h"

namespace Gtk {
class Label;
}

namespace tandrel {

// A text style given in pixels, applied through Pango attributes so it
// follows no theme rule.
struct TextStyle {
  double size = 13;
  int weight = 400;
  std::optional<Rgba> color;
  // Digits of equal width, so running times do not jitter.
  bool tabularDigits = false;
};

// Sets the label's font size, weight and (when given) colour.
void styleLabel(Gtk::Label& label, const TextStyle& style);

}  // namespace tandrel
