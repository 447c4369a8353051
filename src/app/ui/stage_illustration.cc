/*
 * Draws a fixed-size stage into whatever area the widget is given and keeps rendered pieces of it
 * as images between frames. A new value is stored, passed to the subclass through onValue, and
 * queues a redraw only if changesBetween said so; on_draw then reaches the subclass's paintStage
 * through paint, already in stage coordinates. Chips go through paintCached, which reuses an image
 * while its scale fits. Style and direction changes empty both caches, so the next frame measures
 * and renders anew.
 */
#include "app/ui/stage_illustration.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/illustration_geometry.h"
#include "app/ui/tag_chip.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"

namespace tandrel {

using illustration::kStageHeight;
using illustration::kStageWidth;

StageIllustration::StageIllustration() {
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
}

void StageIllustration::setValue(double v) {
  const double previous = value_;
  // Compared before value_ is overwritten; onValue then runs with the new value in place and the
  // old one as its argument, whether or not a redraw follows.
  const bool changes = changesBetween(previous, v);
  value_ = v;
  onValue(previous);
  if (changes) {
    ++queuedRedraws_;
    queue_draw();
  }
}

void StageIllustration::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                              double height) {
  // The smaller ratio keeps the whole stage visible, and the translation splits the leftover
  // space: 880 × 300 gives scale 1 and a left margin of 220.
  const double scale = std::min(width / kStageWidth, height / kStageHeight);
  // A zero scale would make the matrix non-invertible and put the Cairo context into an error
  // state.
  if (scale <= 0) return;
  cr->save();
  cr->translate((width - kStageWidth * scale) / 2, (height - kStageHeight * scale) / 2);
  cr->scale(scale, scale);
  paintStage(cr);
  cr->restore();
}

bool StageIllustration::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paint(cr, get_allocated_width(), get_allocated_height());
  return true;
}

void StageIllustration::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // A zero minimum lets the parent shrink the widget below the stage size; paint scales to fit.
  minimum = 0;
  natural = static_cast<int>(kStageWidth);
}

void StageIllustration::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = static_cast<int>(kStageHeight);
}

PillSize StageIllustration::tagChipSize(const std::string& text, bool hasIcon) {
  // The suffix keeps the same text with and without an icon apart. Measuring happens only when the
  // key is new.
  auto [entry, added] = chipSizes_.try_emplace(text + (hasIcon ? "\x1F+" : "\x1F-"));
  if (added) entry->second = measurePill(*this, text, hasIcon, tagChipStyle());
  return entry->second;
}

void StageIllustration::drawTagChip(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                                    const std::string& text, const Rgba& color,
                                    const std::optional<std::string>& icon) {
  const PillSize size = tagChipSize(text, icon.has_value());
  const std::string key = "tag\x1F" + text + "\x1F" + icon.value_or("") + "\x1F" +
                          std::to_string(color.r) + std::to_string(color.g) +
                          std::to_string(color.b);
  paintCached(cr, key, x, y, size.width, size.height, 1, [&](const auto& target) {
    drawPill(target, *this, 0, 0, size, text, color, icon, tagChipStyle());
  });
}

void StageIllustration::paintCached(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& key,
                                    double x, double y, double width, double height, double opacity,
                                    const DrawFunction& draw, bool smooth) {
  if (opacity <= 0) return;
  // Sending a unit x vector through the matrix gives the scale even under rotation: a quarter turn
  // at scale 2 yields (0, 2), whose length is 2.
  double dx = 1;
  double dy = 0;
  cr->user_to_device_distance(dx, dy);
  const double scale = std::hypot(dx, dy);
  if (scale <= 0) return;
  // The reference stays valid if draw adds other entries, since an unordered_map doesn't move its
  // elements. On a hit, neither draw nor the size is consulted, so a different picture needs a
  // different key.
  CachedImage& image = cache_[key];
  if (!image.surface || (image.scale != scale && !smooth)) {
    // Rounded up so that a partly covered last pixel isn't cut off, and at least 1: a width of
    // 10.2 at scale 1.5 gives 16 pixels.
    const int w = std::max(1, static_cast<int>(std::ceil(width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(height * scale)));
    image.surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    image.scale = scale;
    auto target = Cairo::Context::create(image.surface);
    target->scale(scale, scale);
    draw(target);
  }
  cr->save();
  cr->translate(x, y);
  // Undoes the scale the image was rendered at, not the current one, so a smooth image from an
  // earlier scale still covers its intended size.
  cr->scale(1 / image.scale, 1 / image.scale);
  // Unturned and unscaled: snap the image to whole device pixels.
  const bool turned = std::abs(dy) > 1e-9;
  if (!turned && image.scale == scale) {
    double ox = 0;
    double oy = 0;
    cr->user_to_device(ox, oy);
    // The shift is found in device pixels and converted back to user units: an origin at 10.3
    // moves by -0.3 to 10.
    double sx = std::round(ox) - ox;
    double sy = std::round(oy) - oy;
    cr->device_to_user_distance(sx, sy);
    cr->translate(sx, sy);
  }
  cr->set_source(image.surface, 0, 0);
  if (opacity >= 1) {
    cr->paint();
  } else {
    cr->paint_with_alpha(opacity);
  }
  cr->restore();
}

void StageIllustration::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  // Images and chip sizes both depend on the style's fonts, so they are dropped together.
  cache_.clear();
  chipSizes_.clear();
}

void StageIllustration::on_direction_changed(Gtk::TextDirection previous) {
  Gtk::DrawingArea::on_direction_changed(previous);
  cache_.clear();
  chipSizes_.clear();
}

void StageIllustration::drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name,
                                 double size, double cx, double cy, const Rgba& color) {
  drawMaterialIcon(cr, *this, name, size, cx - size / 2, cy - size / 2, color);
}

Glib::RefPtr<Pango::Layout> StageIllustration::textLayout(const std::string& text, double size,
                                                          int weight) {
  return styledLayout(*this, text, size, weight);
}

void paintFaded(const Cairo::RefPtr<Cairo::Context>& cr, double opacity, double x, double y,
                double width, double height, const std::function<void()>& draw) {
  if (opacity <= 0) return;
  if (opacity >= 1) {
    draw();
    return;
  }
  cr->save();
  // Clipping before push_group limits the intermediate image to this rectangle.
  cr->rectangle(x, y, width, height);
  cr->clip();
  cr->push_group();
  draw();
  cr->pop_group_to_source();
  cr->paint_with_alpha(opacity);
  cr->restore();
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& color) {
  cr->set_source_rgba(color.r, color.g, color.b, color.a);
}

void drawDiscGlow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius,
                  double blur, const Rgba& color) {
  const double outer = radius + blur;
  auto gradient = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, outer);
  // Full colour ends half a blur inside the edge, as a fraction of the outer radius: radius 20 and
  // blur 10 give 15 / 30 = 0.5. The sum of radius and blur must be above zero.
  const double inner = std::max(0.0, radius - blur / 2) / outer;
  gradient->add_color_stop_rgba(0, color.r, color.g, color.b, color.a);
  gradient->add_color_stop_rgba(inner, color.r, color.g, color.b, color.a);
  gradient->add_color_stop_rgba(1, color.r, color.g, color.b, 0);
  cr->save();
  cr->set_source(gradient);
  cr->arc(cx, cy, outer, 0, 2 * G_PI);
  cr->fill();
  cr->restore();
}

}  // namespace tandrel
