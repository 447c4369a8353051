/*
 * Shows a numbered step as a custom-drawn circle beside a label, both derived from the done and
 * active flags. The setters store a new value and refresh only what depends on it: the label style
 * is rebuilt on a state change, and the circle is queued for redraw and reads the current fields
 * when it is drawn.
 */
#include "controls/ui/step_badge.h"

#include <gtkmm.h>

#include <cmath>

#include "controls/ui/material_icon.h"

namespace tandrel {
namespace {

constexpr int kCircle = 24;

}  // namespace

StepBadge::StepBadge(int number, const std::string& label, bool done, bool active)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      number_(number),
      done_(done),
      active_(active),
      circle_(Gtk::make_managed<Gtk::DrawingArea>()),
      label_(Gtk::make_managed<Gtk::Label>(label)) {
  circle_->set_size_request(kCircle, kCircle);
  circle_->set_valign(Gtk::ALIGN_CENTER);
  // Connected to run before the default draw handler; drawCircle returns true, which ends the
  // emission there.
  circle_->signal_draw().connect(sigc::mem_fun(*this, &StepBadge::drawCircle), false);
  pack_start(*circle_, Gtk::PACK_SHRINK);
  label_->set_xalign(0);
  pack_start(*label_, Gtk::PACK_SHRINK);
  // Needed here because setState() returns early for unchanged flags and would never apply the
  // first style.
  showState();
}

StepBadge::~StepBadge() = default;

Gtk::Widget& StepBadge::circle() { return *circle_; }

void StepBadge::setNumber(int number) {
  if (number == number_) return;
  number_ = number;
  circle_->queue_draw();
}

void StepBadge::setLabel(const std::string& label) { label_->set_text(label); }

void StepBadge::setState(bool done, bool active) {
  if (done == done_ && active == active_) return;
  done_ = done;
  active_ = active;
  showState();
}

void StepBadge::showState() {
  // Active wins over done for the label, while drawCircle() lets done win for the mark: a step
  // with both flags has a bold label and a check.
  if (active_) {
    labelStyle_ = {.size = 13, .weight = 800, .color = kWhite};
  } else {
    labelStyle_ = {.size = 13, .weight = 500, .color = kWhite.withOpacity(done_ ? 0.70 : 0.38)};
  }
  styleLabel(*label_, labelStyle_);
  circle_->queue_draw();
}

bool StepBadge::drawCircle(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double size = kCircle;
  const double radius = size / 2;
  if (done_ || active_) {
    auto gradient = Cairo::LinearGradient::create(0, 0, size, size);
    for (std::size_t i = 0; i < kBrandGradient.size(); ++i) {
      const Rgba& stop = kBrandGradient[i];
      // Spreads the stops evenly from 0 to 1: three colours would land at 0, 0.5 and 1. The
      // division needs at least two colours.
      gradient->add_color_stop_rgba(static_cast<double>(i) / (kBrandGradient.size() - 1), stop.r,
                                    stop.g, stop.b, stop.a);
    }
    cr->arc(radius, radius, radius, 0, 2 * M_PI);
    cr->set_source(gradient);
    cr->fill();
  } else {
    const Rgba ring = kWhite.withOpacity(0.24);
    // Half the 1 px line lies outside its path, so a path radius of 11.5 puts the outer edge at
    // 12, just inside the area.
    cr->arc(radius, radius, radius - 0.5, 0, 2 * M_PI);
    cr->set_source_rgba(ring.r, ring.g, ring.b, ring.a);
    cr->set_line_width(1);
    cr->stroke();
  }
  if (done_) {
    const double icon = 14;
    // The icon's top left corner is at 12 - 7 = 5 on both axes, which centres it.
    drawMaterialIcon(cr, *circle_, "check", icon, radius - icon / 2, radius - icon / 2, kWhite);
    return true;
  }
  const Rgba color = active_ ? kWhite : kWhite.withOpacity(0.54);
  auto layout = styledLayout(*circle_, std::to_string(number_), 12, 700);
  int width = 0;
  int height = 0;
  layout->get_pixel_size(width, height);
  // Centres the number by its measured size: a text 7 px wide starts at 12 - 3.5 = 8.5.
  cr->move_to(radius - width / 2.0, radius - height / 2.0);
  cr->set_source_rgba(color.r, color.g, color.b, color.a);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace tandrel
