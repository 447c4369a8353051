/*
 * Turns mouse input on a round pad and moves of a slider into changes of one colour triple. Both
 * paths end in report, which hands the new triple to onChanged_ and leaves value_ as it was. The
 * dot and value_ change when the host calls setValue, so a host that wants the control to follow
 * the user must pass the reported triple back. Each input replaces its own part of the triple and
 * takes the rest from value_.
 */
#include "color/ui/color_wheel_control.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "color/ui/color_wheel_painter.h"
#include "controls/number_field_model.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/text_style.h"
#include "controls/wheel_pad.h"

namespace tandrel {

namespace {
constexpr int kPadSize = 84;
}  // namespace

class ColorWheelControl::Pad : public Gtk::DrawingArea {
 public:
  explicit Pad(ColorWheelControl& owner) : owner_(owner) {
    // Centring keeps the pad at its requested width, so event positions match the kPadSize that
    // padMoved converts with.
    set_size_request(kPadSize, kPadSize);
    set_halign(Gtk::ALIGN_CENTER);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  }

  void setPainter(ColorWheelPainter painter) {
    // The comparison has to come before the assignment, which overwrites the old painter.
    const bool repaint = painter.shouldRepaint(painter_);
    painter_ = painter;
    if (repaint) queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    painter_.paint(cr, get_allocated_width(), get_allocated_height());
    return true;
  }
  bool on_button_press_event(GdkEventButton* event) override {
    // GTK sends an extra GDK_2BUTTON_PRESS on a double click; dropping it lets clicks_ see each
    // physical press once.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return true;
    if (clicks_.press(event->time, event->x, event->y)) {
      owner_.report({0, 0, owner_.value_.z});
    } else {
      owner_.padMoved(event->x, event->y);
    }
    return true;
  }
  bool on_motion_notify_event(GdkEventMotion* event) override {
    if ((event->state & GDK_BUTTON1_MASK) != 0) owner_.padMoved(event->x, event->y);
    return true;
  }

 private:
  ColorWheelControl& owner_;
  ColorWheelPainter painter_;
  DoubleClickDetector clicks_;
};

ColorWheelControl::ColorWheelControl(const std::string& label, ColorTriple value,
                                     std::function<void(ColorTriple)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), value_(value), onChanged_(std::move(onChanged)) {
  get_style_context()->add_class("color-wheel-control");
  set_size_request(96, -1);
  set_halign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::manage(new Gtk::Label(label));
  styleLabel(*title, {.size = 12, .weight = 500, .color = std::nullopt});
  pack_start(*title, Gtk::PACK_SHRINK);
  pad_ = Gtk::manage(new Pad(*this));
  pad_->setPainter({value.x, value.y});
  pack_start(*pad_, Gtk::PACK_SHRINK);
  slider_ = Gtk::manage(new CompactSlider(value.z, -0.5, 0.5, [this](double z) {
    report({value_.x, value_.y, z});
  }));
  pack_start(*slider_, Gtk::PACK_SHRINK);
}

ColorWheelControl::~ColorWheelControl() = default;

// Defined here because the conversion to Gtk::Widget needs the complete Pad type.
Gtk::Widget& ColorWheelControl::pad() { return *pad_; }

void ColorWheelControl::setValue(ColorTriple value) {
  value_ = value;
  pad_->setPainter({value.x, value.y});
  // Just the slider is limited: with z = 0.8 it shows 0.5, while value_ keeps 0.8 and a pad drag
  // reports 0.8.
  slider_->setValue(std::clamp(value.z, -0.5, 0.5));
}

void ColorWheelControl::setOnChanged(std::function<void(ColorTriple)> onChanged) {
  onChanged_ = std::move(onChanged);
}

void ColorWheelControl::padMoved(double px, double py) {
  const auto point = wheelPadPoint(px, py, kPadSize);
  report({point.x, point.y, value_.z});
}

void ColorWheelControl::report(ColorTriple value) {
  if (onChanged_) onChanged_(value);
}

}  // namespace tandrel
