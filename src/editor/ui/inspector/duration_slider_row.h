#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tandrel {

class CompactSlider;

// A labelled slider over a duration in ms shown in seconds: the label in a
// 130 px column, the slider from min to max seconds in round((max - min) /
// step) steps (showing the value clamped), and the value with one decimal
// and " s" in a 48 px column (the value as it is, unclamped). A change
// reports the slider's seconds × 1000, rounded.
class DurationSliderRow : public Gtk::Box {
 public:
  DurationSliderRow(const std::string& label, int64_t valueMs, double minSeconds, double maxSeconds,
                    double stepSeconds, std::function<void(int64_t)> onChanged);

  void setValue(int64_t valueMs);
  int divisions() const { return divisions_; }
  CompactSlider& slider() { return *slider_; }
  const Gtk::Label& valueLabel() const { return value_; }

 private:
  Gtk::Label label_;
  CompactSlider* slider_;
  Gtk::Label value_;
  int divisions_;
};

}  // namespace tandrel
