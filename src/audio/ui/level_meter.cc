/*
 * Draws a stereo level meter with GTK and cairo. Each setLevel feeds the hold state first, copies
 * the held values into a new painter and compares that with the old one to decide on a redraw;
 * drawing only reads the stored painter. The clip lamp is a separate widget that reads the latch
 * through its meter and clears it there, so bars and lamp are redrawn independently.
 */
#include "audio/ui/level_meter.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "controls/ui/rounded_rect.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr Rgba kMeterRed = rgbHex(0xF44336);
constexpr std::array<double, 5> kMeterMarks{0, -6, -12, -24, -48};

void setMeterColor(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c, double alpha = 1) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a * alpha);
}

// The level gradient over the bar's full height, from the bottom up.
Cairo::RefPtr<Cairo::LinearGradient> meterGradient(double height) {
  // The line runs from y = height to y = 0, so offset 0 is the bottom. It spans the full height
  // and not the filled part, which ties each colour to a fixed level: on the -60..0 dB scale, 0.6
  // is -24 dB and 0.88 is -7.2 dB.
  auto gradient = Cairo::LinearGradient::create(0, height, 0, 0);
  const Rgba green = rgbHex(0x2E7D32);
  const Rgba amber = rgbHex(0xFFC107);
  const Rgba red = rgbHex(0xE53935);
  gradient->add_color_stop_rgb(0.6, green.r, green.g, green.b);
  gradient->add_color_stop_rgb(0.88, amber.r, amber.g, amber.b);
  gradient->add_color_stop_rgb(1.0, red.r, red.g, red.b);
  gradient->set_extend(Cairo::EXTEND_PAD);
  return gradient;
}

}  // namespace

void LevelMeterHold::update(const StereoLevel& level, TimerClock::TimePoint now) {
  // Both channels share one time, so a renewing peak on either side keeps both holds alive. Expiry
  // comes before the comparison, so the current peaks become the new holds in the same call. The
  // clip latch does not expire with them.
  if (now - lastPeakTime > kHoldTime) {
    holdLeft = 0;
    holdRight = 0;
  }
  if (level.peakLeft >= holdLeft || level.peakRight >= holdRight) lastPeakTime = now;
  holdLeft = std::max(holdLeft, level.peakLeft);
  holdRight = std::max(holdRight, level.peakRight);
  if (level.peakLeft >= 1.0 || level.peakRight >= 1.0) clipped = true;
}

double LevelMeterPainter::fraction(double level) {
  // An amplitude of 0.5 is about -6 dB and reaches 0.9 of the height. NaN passes through
  // levelToDb, and clamp would not remove it, so it is turned into an empty bar here.
  const double f = (levelToDb(level) + 60) / 60;
  if (std::isnan(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}

double LevelMeterPainter::labelTop(double markDb, double height) {
  const double y = (1 - (markDb + 60) / 60) * height;
  // In a 100 px meter the -6 mark lies at y = 10 and its label starts at 6; the 0 mark would start
  // at -4 and is moved to 0. The inner max keeps the upper bound from dropping below 0 under 8 px,
  // since std::clamp needs ordered bounds.
  return std::clamp(y - 4, 0.0, std::max(0.0, height - 8));
}

void LevelMeterPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                              double height) const {
  const double gutter = showScale ? kScaleGutter : 0;
  // Two bars with a 2 px gap share what the gutter leaves: a width of 40 with the scale gives 10
  // px each. The 3 px minimum wins in a very narrow meter, where the bars then extend past the
  // width.
  const double bar = std::max(3.0, (width - gutter - 2) / 2);
  const auto gradient = meterGradient(height);
  const auto fill = [&](double x, double from) { cr->rectangle(x, from, bar, height - from); };
  const struct {
    double peak, rms, hold;
  } channels[2] = {{level.peakLeft, level.rmsLeft, holdLeft},
                   {level.peakRight, level.rmsRight, holdRight}};
  for (int i = 0; i < 2; ++i) {
    const double x = gutter + i * (bar + 2);
    const auto& ch = channels[i];
    setMeterColor(cr, background);
    fill(x, 0);
    cr->fill();
    const double peakTop = (1 - fraction(ch.peak)) * height;
    // The clip confines both paint calls, which would otherwise cover the whole surface. It has to
    // be lifted again before the hold line, which can lie above the current peak.
    cr->save();
    fill(x, peakTop);
    cr->clip();
    cr->set_source(gradient);
    cr->paint_with_alpha(0.45);
    cr->set_source_rgba(0, 0, 0, 0.35);
    cr->paint();
    cr->restore();
    fill(x, (1 - fraction(ch.rms)) * height);
    cr->set_source(gradient);
    cr->fill();
    if (ch.hold > 0) {
      setMeterColor(cr, ch.hold >= 1.0 ? kMeterRed : kWhite);
      cr->rectangle(x, (1 - fraction(ch.hold)) * height - 1, bar, 2);
      cr->fill();
    }
  }
  if (!showScale) return;
  cr->select_font_face("Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
  cr->set_font_size(8);
  setMeterColor(cr, scaleColor);
  for (const double mark : kMeterMarks) {
    const double y = (1 - (mark + 60) / 60) * height;
    cr->rectangle(gutter - 3, std::round(y) - 0.5, 3, 1);
    cr->fill();
    const std::string text = std::to_string(static_cast<int>(mark));
    Cairo::TextExtents extents;
    cr->get_text_extents(text, extents);
    const double top = labelTop(mark, height);
    // The text position is the baseline's left end, so the advance is subtracted to right-align
    // the labels just left of the ticks.
    cr->move_to(gutter - 4 - extents.x_advance, top + 8 - 1);
    cr->show_text(text);
  }
}

bool LevelMeterPainter::shouldRepaint(const LevelMeterPainter& previous) const {
  return !(level == previous.level) || holdLeft != previous.holdLeft ||
         holdRight != previous.holdRight || showScale != previous.showScale;
}

// The clip lamp: a focusable 8 px bar that clears the latch when clicked or
// activated with the keyboard.
class LevelMeter::ClipLamp : public Gtk::DrawingArea {
 public:
  explicit ClipLamp(LevelMeter& meter) : meter_(meter) {
    set_name("meter-clip");
    set_size_request(-1, 8);
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
    set_tooltip_text(currentTexts().meterClippingReset());
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    if (meter_.clipped())
      setMeterColor(cr, kMeterRed);
    else
      setMeterColor(cr, meter_.painter().background, 0.6);
    roundedRectPath(cr, 0, 0, w, h, 2);
    cr->fill();
    if (has_focus()) {
      setMeterColor(cr, kWhite, 0.8);
      cr->set_line_width(1);
      roundedRectPath(cr, 0.5, 0.5, w - 1, h - 1, 2);
      cr->stroke();
    }
    return true;
  }
  bool on_button_press_event(GdkEventButton* event) override {
    // GTK reports a fast second click additionally as a double press, which the type check passes
    // on unhandled.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
    grab_focus();
    meter_.clearClip();
    return true;
  }
  bool on_key_press_event(GdkEventKey* event) override {
    switch (event->keyval) {
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_space:
        meter_.clearClip();
        return true;
      default:
        return Gtk::DrawingArea::on_key_press_event(event);
    }
  }
  bool on_focus_in_event(GdkEventFocus* event) override {
    // The focus ring is part of on_draw, so gaining or losing focus needs a redraw to show.
    queue_draw();
    return Gtk::DrawingArea::on_focus_in_event(event);
  }
  bool on_focus_out_event(GdkEventFocus* event) override {
    queue_draw();
    return Gtk::DrawingArea::on_focus_out_event(event);
  }

 private:
  LevelMeter& meter_;
};

LevelMeter::LevelMeter(StereoLevel level, bool showScale, std::shared_ptr<TimerClock> clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 3),
      clock_(clock ? std::move(clock) : mainLoopTimerClock()),
      lamp_(Gtk::make_managed<ClipLamp>(*this)) {
  set_tooltip_text(currentTexts().audioMeterTooltip());
  painter_.showScale = showScale;
  pack_start(*lamp_, Gtk::PACK_SHRINK);
  bars_.set_vexpand(true);
  bars_.signal_draw().connect(sigc::mem_fun(*this, &LevelMeter::drawBars));
  pack_start(bars_, Gtk::PACK_EXPAND_WIDGET);
  // Comes last because it reads the clock and queues redraws on the lamp and the bars. A starting
  // level of 1.0 or more already latches the clip.
  setLevel(level);
}

LevelMeter::~LevelMeter() = default;

Gtk::Widget& LevelMeter::lamp() { return *lamp_; }

void LevelMeter::setLevel(const StereoLevel& level) {
  const bool wasClipped = hold_.clipped;
  hold_.update(level, clock_->now());
  LevelMeterPainter next = painter_;
  next.level = level;
  next.holdLeft = hold_.holdLeft;
  next.holdRight = hold_.holdRight;
  const bool repaint = next.shouldRepaint(painter_);
  painter_ = next;
  if (repaint) bars_.queue_draw();
  // update can only set the latch, so this redraws the lamp once, when clipping begins; clearClip
  // handles the other direction.
  if (wasClipped != hold_.clipped) lamp_->queue_draw();
}

void LevelMeter::clearClip() {
  if (!hold_.clipped) return;
  hold_.clipped = false;
  lamp_->queue_draw();
}

bool LevelMeter::drawBars(const Cairo::RefPtr<Cairo::Context>& cr) {
  painter_.paint(cr, bars_.get_allocated_width(), bars_.get_allocated_height());
  return true;
}

}  // namespace tandrel
