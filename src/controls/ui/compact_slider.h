#pragma once

#include <gtkmm/scale.h>

#include <functional>
#include <optional>

namespace tandrel {

// A slim horizontal slider (3 px track, round thumb, no value shown). It
// shows the value clamped to min..max and reports the user's changes only;
// setValue never reports. Without onChanged it is disabled.
class CompactSlider : public Gtk::Scale {
 public:
  CompactSlider(double value, double min, double max, std::function<void(double)> onChanged,
                std::optional<int> divisions = std::nullopt);

  void setValue(double value);
  void setRange(double min, double max, std::optional<int> divisions);
  void setOnChanged(std::function<void(double)> onChanged);

 private:
  bool onChangeValue(Gtk::ScrollType scroll, double value);

  double min_;
  double max_;
  std::optional<int> divisions_;
  std::function<void(double)> onChanged_;
};

}  // namespace tandrel
