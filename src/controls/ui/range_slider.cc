/*
 * Draws a two-thumb slider and turns pointer and key input into values. Presses and drags convert
 * pixels with valueAt, the inverse of thumbX, while arrow keys add a step to the active thumb's
 * value. Both end in moveActive, which limits, stores and reports the change; setValues stores
 * without reporting. Between calls min_ <= low_ <= high_ <= max_ holds, and active_ tells which
 * thumb the next move affects.
 */
#include "controls/ui/range_slider.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "controls/number_field_model.h"

namespace tandrel {

namespace {

constexpr double kRangeThumbRadius = 7;
constexpr double kRangeTrackHeight = 3;

}  // namespace

// An empty or reversed range becomes one unit wide, since thumbX divides by max_ - min_.
RangeSlider::RangeSlider(double low, double high, double min, double max, OnChanged onChanged)
    : min_(min), max_(max > min ? max : min + 1) {
  get_style_context()->add_class("range-slider");
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK |
             Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  setValues(low, high);
  setOnChanged(std::move(onChanged));
}

double RangeSlider::shown(double value) const {
  // std::clamp would let NaN through, since its comparisons with NaN are false.
  if (std::isnan(value)) return min_;
  return std::clamp(value, min_, max_);
}

void RangeSlider::setValues(double low, double high) {
  const double a = shown(low);
  const double b = shown(high);
  low_ = std::min(a, b);
  high_ = std::max(a, b);
  queue_draw();
}

void RangeSlider::setOnChanged(OnChanged onChanged) {
  onChanged_ = std::move(onChanged);
  set_sensitive(static_cast<bool>(onChanged_));
}

double RangeSlider::thumbX(int thumb) const {
  // Half a thumb is kept free at both ends. With a range of 0 to 200 and a widget 174 wide, the
  // track is 160 long, so value 50 gives u = 0.25 and x = 47, or 127 right to left.
  const double width = std::max(1.0, get_allocated_width() - 2 * kRangeThumbRadius);
  double u = ((thumb == 0 ? low_ : high_) - min_) / (max_ - min_);
  if (get_direction() == Gtk::TEXT_DIR_RTL) u = 1 - u;
  return kRangeThumbRadius + u * width;
}

double RangeSlider::valueAt(double px) const {
  const double width = std::max(1.0, get_allocated_width() - 2 * kRangeThumbRadius);
  // A pointer beyond the track counts as being at its end, so a drag may leave the widget.
  double u = std::clamp((px - kRangeThumbRadius) / width, 0.0, 1.0);
  if (get_direction() == Gtk::TEXT_DIR_RTL) u = 1 - u;
  return min_ + u * (max_ - min_);
}

void RangeSlider::moveActive(double value) {
  if (!onChanged_) return;
  // Rounded before clamping, so rounding cannot push the value past a bound or the other thumb.
  value = roundTo10Decimals(value);
  // The thumbs stop at each other.
  value = active_ == 0 ? std::clamp(value, min_, high_) : std::clamp(value, low_, max_);
  double& moved = active_ == 0 ? low_ : high_;
  // A drag held against a limit reports nothing more.
  if (value == moved) return;
  moved = value;
  queue_draw();
  // Called last, when low_ and high_ already hold the new values.
  onChanged_(low_, high_);
}

void RangeSlider::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 60;
  natural = 160;
}

void RangeSlider::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 24;
}

bool RangeSlider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double cy = get_allocated_height() / 2.0;
  const double alpha = is_sensitive() ? 1.0 : 0.4;
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_width(kRangeTrackHeight);
  cr->set_source_rgba(1, 1, 1, 0.18 * alpha);
  cr->move_to(kRangeThumbRadius, cy);
  cr->line_to(width - kRangeThumbRadius, cy);
  cr->stroke();
  const double a = thumbX(0);
  const double b = thumbX(1);
  // The accent colour (#FF4D6D) between the thumbs.
  cr->set_source_rgba(1.0, 0x4D / 255.0, 0x6D / 255.0, alpha);
  cr->move_to(std::min(a, b), cy);
  cr->line_to(std::max(a, b), cy);
  cr->stroke();
  for (int thumb = 0; thumb < 2; ++thumb) {
    const double x = thumb == 0 ? a : b;
    if (has_focus() && thumb == active_) {
      cr->set_source_rgba(1.0, 0x4D / 255.0, 0x6D / 255.0, 0.35);
      cr->arc(x, cy, kRangeThumbRadius + 3, 0, 2 * std::numbers::pi);
      cr->fill();
    }
    cr->set_source_rgba(1, 1, 1, alpha);
    cr->arc(x, cy, kRangeThumbRadius, 0, 2 * std::numbers::pi);
    cr->fill();
  }
  return true;
}

bool RangeSlider::on_button_press_event(GdkEventButton* event) {
  // A double click also sends GDK_2BUTTON_PRESS besides its plain presses; the type check ignores
  // it.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS || !onChanged_) return false;
  grab_focus();
  const double a = thumbX(0);
  const double b = thumbX(1);
  const double da = std::abs(event->x - a);
  const double db = std::abs(event->x - b);
  // A press exactly midway between separate thumbs also gets here and takes the high one in either
  // text direction.
  if (da == db) {
    // Thumbs on one spot: the side of the press decides, so either can move
    // off the other.
    const bool towardHigh = (event->x > a) != (get_direction() == Gtk::TEXT_DIR_RTL);
    active_ = towardHigh ? 1 : 0;
  } else {
    active_ = da < db ? 0 : 1;
  }
  dragging_ = true;
  moveActive(valueAt(event->x));
  // moveActive redraws only when a value changes, but the focus ring may have to move to the other
  // thumb even without that.
  queue_draw();
  return true;
}

bool RangeSlider::on_motion_notify_event(GdkEventMotion* event) {
  if (!dragging_) return false;
  moveActive(valueAt(event->x));
  return true;
}

bool RangeSlider::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !dragging_) return false;
  dragging_ = false;
  return true;
}

bool RangeSlider::on_key_press_event(GdkEventKey* event) {
  if (!onChanged_) return false;
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  int direction = 0;
  switch (event->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      direction = 1;
      break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      direction = -1;
      break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      direction = rtl ? -1 : 1;
      break;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      direction = rtl ? 1 : -1;
      break;
    default:
      return Gtk::DrawingArea::on_key_press_event(event);
  }
  // For a range of 0 to 200 a key press moves the thumb by 2, with Shift by 20.
  const double step = (max_ - min_) / 100 * ((event->state & GDK_SHIFT_MASK) != 0 ? 10 : 1);
  moveActive((active_ == 0 ? low_ : high_) + direction * step);
  // Consumed even at a limit, so the arrow does not go on to move the focus.
  return true;
}

bool RangeSlider::on_focus_in_event(GdkEventFocus* event) {
  queue_draw();
  return Gtk::DrawingArea::on_focus_in_event(event);
}

bool RangeSlider::on_focus_out_event(GdkEventFocus* event) {
  queue_draw();
  return Gtk::DrawingArea::on_focus_out_event(event);
}

}  // namespace tandrel
