#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>

namespace tandrel {

// A horizontal slider with two thumbs over min..max that never cross: a
// press moves the nearer thumb there and drags it, the arrow keys move the
// thumb last pressed (Shift: ten steps of a hundredth of the range). Both
// ends are reported together, for the user's changes only. Values are shown
// clamped to the range; setValues never reports. Without onChanged it is
// disabled. Mirrored for right-to-left text.
class RangeSlider : public Gtk::DrawingArea {
 public:
  using OnChanged = std::function<void(double low, double high)>;

  RangeSlider(double low, double high, double min, double max, OnChanged onChanged);

  void setValues(double low, double high);
  void setOnChanged(OnChanged onChanged);
  double low() const { return low_; }
  double high() const { return high_; }
  // 0 for the low thumb, 1 for the high one.
  int activeThumb() const { return active_; }
  // The thumb's centre in widget coordinates.
  double thumbX(int thumb) const;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  double valueAt(double px) const;
  double shown(double value) const;
  void moveActive(double value);

  double min_;
  double max_;
  double low_ = 0;
  double high_ = 1;
  int active_ = 0;
  bool dragging_ = false;
  OnChanged onChanged_;
};

}  // namespace tandrel
