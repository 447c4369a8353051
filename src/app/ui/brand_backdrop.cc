/*
 * Paints a dark background with drifting glows and lines, and keeps it moving while the widget is
 * mapped. Mapping installs a frame-clock callback that advances the value, renders the scene into
 * a cached image and queues a draw. Drawing copies that image and then lets the base class draw
 * the child on top. Rendering also happens from the draw itself when the cached image no longer
 * fits the widget's size or scale.
 */
#include "app/ui/brand_backdrop.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tandrel {
namespace {

using illustration::kAmber;
using illustration::kBlue;

// The colour keeps its components and loses its opacity towards the radius, 0.28 at the centre and
// 0 at the rim, so the filled circle shows no edge.
void drawGlow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double radius,
              const Rgba& color) {
  auto gradient = Cairo::RadialGradient::create(x, y, 0, x, y, radius);
  gradient->add_color_stop_rgba(0, color.r, color.g, color.b, 0.28);
  gradient->add_color_stop_rgba(1, color.r, color.g, color.b, 0);
  cr->set_source(gradient);
  cr->arc(x, y, radius, 0, 2 * std::numbers::pi);
  cr->fill();
}

}  // namespace

void paintBackdrop(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                   const BackdropPainter& painter) {
  // One full turn per unit of value. The motions below add a whole multiple of this angle to fixed
  // phases, so value 1 would look exactly like value 0 and the cycle wraps without a jump.
  const double a = 2 * std::numbers::pi * painter.value;
  const double s = std::min(w, h);
  cr->save();
  cr->set_source_rgb(kBaseBackground.r, kBaseBackground.g, kBaseBackground.b);
  cr->rectangle(0, 0, w, h);
  cr->fill();

  drawGlow(cr, (0.18 + 0.06 * std::sin(a)) * w, (0.25 + 0.08 * std::cos(a)) * h, 0.75 * s,
           kBrandAccent);
  drawGlow(cr, (0.85 + 0.05 * std::cos(a + 1)) * w, (0.75 + 0.07 * std::sin(a + 1)) * h, 0.70 * s,
           kBlue);
  drawGlow(cr, (0.70 + 0.08 * std::sin(a + 2.5)) * w, (0.12 + 0.05 * std::cos(a + 2.5)) * h,
           0.45 * s, kAmber);

  cr->set_line_width(1);
  for (int j = 0; j < 18; ++j) {
    const double f = j / 17.0;
    const Rgba c{kBrandAccent.r + (kBlue.r - kBrandAccent.r) * f,
                 kBrandAccent.g + (kBlue.g - kBrandAccent.g) * f,
                 kBrandAccent.b + (kBlue.b - kBrandAccent.b) * f, 1};
    // The middle lines are the strongest: opacity is 0.05 at j = 0 and j = 17, and about 0.097 at
    // j = 8.
    cr->set_source_rgba(c.r, c.g, c.b, 0.1 * (1 - std::abs(f - 0.5)));
    const double x0 = (0.35 + 0.02 * j) * w;
    const double k = std::sin(0.25 * j + a);
    // The curve starts 20 units below the canvas and ends 20 above it, which keeps its ends out of
    // sight. The two control points swing in opposite directions by up to 40 units.
    cr->move_to(x0 - 0.45 * h, h + 20);
    cr->curve_to(x0 - 0.1 * h + 40 * k, 0.65 * h, x0 + 0.05 * h - 40 * k, 0.35 * h, x0 + 0.4 * h,
                 -20);
    cr->stroke();
  }
  cr->restore();
}

BrandBackdrop::BrandBackdrop() {
  set_visible_window(false);
  set_app_paintable(true);
}

BrandBackdrop::~BrandBackdrop() {
  // The callback holds a bare pointer to this object, so it must not outlive it.
  if (tickId_ != 0 && gobj() != nullptr)
    gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tickId_);
}

void BrandBackdrop::on_map() {
  Gtk::EventBox::on_map();
  // A new run continues from the last painted value, and the negative start makes the first tick
  // set the time origin. Time spent unmapped therefore doesn't move the picture: hidden at 0.4, it
  // resumes from 0.4.
  runStartValue_ = painter_.value;
  runStartUs_ = -1;
  if (tickId_ == 0) {
    tickId_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget* w, GdkFrameClock* clock, gpointer self) -> gboolean {
          return onTick(w, clock, self);
        },
        this, nullptr);
  }
}

void BrandBackdrop::on_unmap() {
  if (tickId_ != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tickId_);
  // Zero marks the callback as removed, so the next mapping installs a new one and the destructor
  // doesn't remove it twice.
  tickId_ = 0;
  Gtk::EventBox::on_unmap();
}

int BrandBackdrop::onTick(void*, void* clock, void* data) {
  auto* self = static_cast<BrandBackdrop*>(data);
  const long long now = gdk_frame_clock_get_frame_time(static_cast<GdkFrameClock*>(clock));
  if (self->runStartUs_ < 0) self->runStartUs_ = now;
  // After a render at 1,000,000 µs, a tick at 1,050,000 stops here, while one at 1,100,000 goes
  // on.
  if (self->lastRenderUs_ >= 0 && now - self->lastRenderUs_ < kRenderIntervalUs) {
    return G_SOURCE_CONTINUE;
  }
  const double elapsed = illustration::cycleValue(now - self->runStartUs_, kCycleUs);
  // The remainder wraps the sum: a start of 0.75 plus 0.5 gives 0.25.
  const BackdropPainter next{std::fmod(self->runStartValue_ + elapsed, 1.0)};
  // A skipped step leaves painter_ alone, so the next comparison is still with the value last
  // painted and small steps add up. Without a cached image, rendering goes ahead regardless.
  if (!BackdropPainter::shouldRepaint(self->painter_, next) && self->cache_) {
    return G_SOURCE_CONTINUE;
  }
  self->painter_ = next;
  self->render(self->get_allocated_width(), self->get_allocated_height());
  self->queue_draw();
  return G_SOURCE_CONTINUE;
}

void BrandBackdrop::render(int width, int height) {
  const int scale = std::max(1, get_scale_factor());
  if (!cache_ || cache_->get_width() != width * scale || cache_->get_height() != height * scale) {
    // The image is measured in device pixels: 800 × 600 at scale 2 needs 1600 × 1200. The device
    // scale set below lets the painting keep using 800 × 600.
    cache_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, std::max(1, width * scale),
                                         std::max(1, height * scale));
    cairo_surface_set_device_scale(cache_->cobj(), scale, scale);
  }
  auto cr = Cairo::Context::create(cache_);
  // The opaque fill at the start of the painting covers the old picture, so a reused image needs
  // no clearing.
  paintBackdrop(cr, width, height, painter_);
  ++renders_;
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()))) {
    // Renders started by a draw count too, so the next tick keeps its distance from them.
    lastRenderUs_ = gdk_frame_clock_get_frame_time(clock);
  }
}

bool BrandBackdrop::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  const int scale = std::max(1, get_scale_factor());
  // A resize or a scale change can reach the draw before a tick has rendered for it. The picture
  // is then remade at the current value, without advancing the motion.
  if (!cache_ || cache_->get_width() != width * scale || cache_->get_height() != height * scale) {
    render(width, height);
  }
  // GTK has clipped the context to the damaged region: copy only that.
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  cr->get_clip_extents(x1, y1, x2, y2);
  cr->save();
  cr->set_source(cache_, 0, 0);
  cr->rectangle(x1, y1, x2 - x1, y2 - y1);
  cr->fill();
  cr->restore();
  // The base class draws the child, so this must follow the copy or the backdrop would cover it.
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace tandrel
