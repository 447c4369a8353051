/*
 * Drives a value towards a target from a widget's frame clock. animateTo records the start and end
 * and adds a tick callback if none is running; onTick then computes each value from elapsed time
 * until the end. The tick id doubles as the running flag.
 */
#include "controls/ui/frame_tween.h"

#include <gtkmm/widget.h>

#include "core/main_loop.h"

namespace tandrel {

FrameTween::FrameTween(Gtk::Widget& widget, int durationMs, CubicCurve curve, double value,
                       std::function<void(double)> onValue)
    : widget_(widget),
      durationUs_(durationMs * 1000),
      curve_(curve),
      value_(value),
      from_(value),
      to_(value),
      onValue_(std::move(onValue)) {}

FrameTween::~FrameTween() { stop(); }

void FrameTween::animateTo(double target) {
  if (target == to_ && (running() || value_ == target)) return;
  if (!widget_.get_mapped() || durationUs_ <= 0) {
    jumpTo(target);
    return;
  }
  from_ = value_;
  to_ = target;
  // Marks the start time as unset, so the first tick that follows counts as time 0, also after a
  // redirect.
  startUs_ = -1;
  if (!running()) {
    tickId_ = gtk_widget_add_tick_callback(
        widget_.gobj(),
        [](GtkWidget* w, GdkFrameClock* clock, gpointer self) -> gboolean {
          return onTick(w, clock, self);
        },
        this, nullptr);
  }
}

void FrameTween::jumpTo(double value) {
  stop();
  from_ = to_ = value;
  setValue(value);
}

int FrameTween::onTick(void*, void* clock, void* data) {
  auto* self = static_cast<FrameTween*>(data);
  const long long now = gdk_frame_clock_get_frame_time(static_cast<GdkFrameClock*>(clock));
  if (self->startUs_ < 0) self->startUs_ = now;
  // Frame times are in microseconds: 50 ms into a 200 ms tween gives 50000 / 200000 = 0.25, which
  // the curve then eases.
  const double t = static_cast<double>(now - self->startUs_) / self->durationUs_;
  if (t >= 1) {
    // Cleared before onValue runs, so the callback can start a new tween; the return value removes
    // this one.
    self->tickId_ = 0;
    self->setValue(self->to_);
    return G_SOURCE_REMOVE;
  }
  self->setValue(self->from_ + (self->to_ - self->from_) * self->curve_.transform(t));
  return G_SOURCE_CONTINUE;
}

void FrameTween::stop() {
  // The C widget may already be gone while its wrapper is being deleted;
  // its tick callbacks went with it.
  if (tickId_ != 0 && widget_.gobj() != nullptr) {
    gtk_widget_remove_tick_callback(widget_.gobj(), tickId_);
  }
  tickId_ = 0;
}

void FrameTween::setValue(double value) {
  value_ = value;
  if (onValue_) runGuarded([&] { onValue_(value); });
}

}  // namespace tandrel
