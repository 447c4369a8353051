#pragma once

#include <functional>

#include "controls/easing.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

// A value eased towards a target over a fixed duration on a widget's frame
// clock: the one form of the implicit animations of the shell's views.
// onValue runs on every frame of a running tween (typically queue_draw).
// While the widget is not mapped there are no frames, so a new target is
// taken at once. Lives no longer than the widget (usually a member of it).
class FrameTween {
 public:
  FrameTween(Gtk::Widget& widget, int durationMs, CubicCurve curve, double value,
             std::function<void(double)> onValue);
  ~FrameTween();
  FrameTween(const FrameTween&) = delete;
  FrameTween& operator=(const FrameTween&) = delete;

  double value() const { return value_; }
  double target() const { return to_; }
  bool running() const { return tickId_ != 0; }

  // Eases from the current value to target; a running tween is redirected
  // from where it stands.
  void animateTo(double target);
  // Sets the value at once, stopping a running tween.
  void jumpTo(double value);

 private:
  static int onTick(void* widget, void* clock, void* self);
  void stop();
  void setValue(double value);

  Gtk::Widget& widget_;
  int durationUs_;
  CubicCurve curve_;
  double value_;
  double from_;
  double to_;
  long long startUs_ = -1;
  unsigned tickId_ = 0;
  std::function<void(double)> onValue_;
};

}  // namespace tandrel
