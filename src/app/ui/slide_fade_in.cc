/*
 * Runs a one-time entrance on the frame clock. Each tick turns the elapsed time into an eased
 * progress, from which apply sets the child's opacity and queues the allocation that places it.
 */
#include "app/ui/slide_fade_in.h"

#include <gtkmm.h>

#include <cmath>

#include "controls/easing.h"

namespace tandrel {

SlideFadeIn::SlideFadeIn(bool forward) : forward_(forward) {}

SlideFadeIn::~SlideFadeIn() {
  // A widget its container destroyed has lost its object, and its ticks
  // with it.
  if (tickId_ && gobj()) remove_tick_callback(tickId_);
}

void SlideFadeIn::on_add(Gtk::Widget* child) {
  Gtk::Bin::on_add(child);
  apply();
}

void SlideFadeIn::on_map() {
  Gtk::Bin::on_map();
  // A later mapping finds a start time or a pending tick, so the entrance does not play again.
  if (startUs_ >= 0 || tickId_) return;
  tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (startUs_ < 0) startUs_ = now;
    const double t = double(now - startUs_) / (kDurationMs * 1000.0);
    progress_ = kEaseOutCubic.transform(t);
    apply();
    if (t < 1) return true;
    tickId_ = 0;
    return false;
  });
}

void SlideFadeIn::apply() {
  if (auto* child = get_child()) child->set_opacity(progress_);
  queue_allocate();
}

void SlideFadeIn::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  auto* child = get_child();
  if (!child || !child->get_visible()) return;
  Gtk::Allocation placed = allocation;
  const double direction = forward_ ? 1 : -1;
  // At a width of 500 going forward, the child starts 40 px to the right and is 20 px off at
  // progress 0.5.
  placed.set_x(allocation.get_x() +
               static_cast<int>(std::lround(direction * kStartOffset * allocation.get_width() *
                                            (1 - progress_))));
  child->size_allocate(placed);
}

}  // namespace tandrel
