#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "color/color_values.h"

namespace tandrel {

class CompactSlider;

// A lift, gamma or gain wheel: the label, an 84 px pad for the first two
// numbers of the triple (dragging sets them, a double click centres them) and
// a slider from -0.5 to 0.5 for the third.
class ColorWheelControl : public Gtk::Box {
 public:
  ColorWheelControl(const std::string& label, ColorTriple value,
                    std::function<void(ColorTriple)> onChanged);
  ~ColorWheelControl() override;

  void setValue(ColorTriple value);
  void setOnChanged(std::function<void(ColorTriple)> onChanged);
  const ColorTriple& value() const { return value_; }
  Gtk::Widget& pad();

 private:
  class Pad;
  void padMoved(double px, double py);
  void report(ColorTriple value);

  ColorTriple value_;
  std::function<void(ColorTriple)> onChanged_;
  Pad* pad_;
  CompactSlider* slider_;
};

}  // namespace tandrel
