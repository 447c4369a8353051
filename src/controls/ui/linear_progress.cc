#include "controls/ui/linear_progress.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

#include "controls/ui/rounded_rect.h"

namespace tandrel {
namespace {

constexpr double kSweepSeconds = 1.6;
constexpr double kRadius = 4;

}  // namespace

LinearProgress::LinearProgress(Rgba color, std::optional<double> fraction, int height)
    : color_(color) {
  set_size_request(-1, height);
  set_hexpand(true);
  setFraction(fraction);
}

LinearProgress::~LinearProgress() {
  // A widget its container destroyed has lost its object, and its ticks
  // with it.
  if (tickId_ && gobj()) remove_tick_callback(tickId_);
}

void LinearProgress::setFraction(std::optional<double> fraction) {
  if (fraction) fraction = std::clamp(*fraction, 0.0, 1.0);
  fraction_ = fraction;
  updateAnimation();
  queue_draw();
}

void LinearProgress::on_map() {
  Gtk::DrawingArea::on_map();
  updateAnimation();
}

void LinearProgress::on_unmap() {
  Gtk::DrawingArea::on_unmap();
  updateAnimation();
}

void LinearProgress::updateAnimation() {
  const bool wanted = !fraction_ && get_mapped();
  if (wanted && !tickId_) {
    tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const double seconds = static_cast<double>(clock->get_frame_time()) / 1e6;
      phase_ = std::fmod(seconds, kSweepSeconds) / kSweepSeconds;
      queue_draw();
      return true;
    });
  } else if (!wanted && tickId_) {
    remove_tick_callback(tickId_);
    tickId_ = 0;
  }
}

bool LinearProgress::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  roundedRectPath(cr, 0, 0, width, height, kRadius);
  cr->set_source_rgba(1, 1, 1, 0.1);
  cr->fill_preserve();
  cr->clip();

  double start = 0;
  double length = 0;
  if (fraction_) {
    length = width * *fraction_;
  } else {
    // A segment of 40 % of the track sweeps from before the start to past
    // the end.
    length = width * 0.4;
    start = -length + (width + length) * phase_;
  }
  // The bar grows from the start edge: the right one in right-to-left text.
  if (get_direction() == Gtk::TEXT_DIR_RTL) start = width - start - length;
  if (length > 0) {
    roundedRectPath(cr, start, 0, length, height, kRadius);
    cr->set_source_rgba(color_.r, color_.g, color_.b, color_.a);
    cr->fill();
  }
  return true;
}

}  // namespace tandrel
