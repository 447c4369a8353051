#pragma once

#include <glibmm/refptr.h>

#include <optional>
#include <string>

#include "controls/brand_colors.h"

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk
namespace Pango {
class Layout;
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

// A layout of the text for drawing with Cairo: the widget's font family at
// the given pixel size and weight.
Glib::RefPtr<Pango::Layout> styledLayout(Gtk::Widget& widget, const std::string& text, double size,
                                         int weight);

}  // namespace tandrel
