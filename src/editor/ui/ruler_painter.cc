#include "editor/ui/ruler_painter.h"

#include <cairomm/context.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "core/formatting.h"

namespace tandrel {

namespace {

constexpr Rgba kMarkerColor = rgbHex(0xFFC107);
constexpr double kTickHeight = 6;
constexpr double kLabelSize = 9;
// How far right of its tick a label may reach ("10:00:00" at 9 px is
// about 45 px), so ticks just left of the span still draw their labels.
constexpr double kLabelReach = 64;
// Half the width of a marker's triangle and of a bracket's arm.
constexpr double kMarkerHalfWidth = 5;

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& color, double opacity) {
  cr->set_source_rgba(color.r, color.g, color.b, color.a * opacity);
}

}  // namespace

int RulerPainter::tickStepSeconds(double pixelsPerSecond) {
  if (pixelsPerSecond >= 120) return 1;
  if (pixelsPerSecond >= 40) return 2;
  return 5;
}

void RulerPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                         VisibleSpan span) const {
  // Whole pixels: a clip along a pixel's middle would blend the edge
  // pixels of the shapes it cuts differently from a whole paint.
  const double x0 = std::floor(std::max(span.x0, 0.0));
  const double x1 = std::ceil(std::min(span.x1, width));
  if (x1 <= x0 || height <= 0) return;
  cr->save();
  cr->rectangle(x0, 0, x1 - x0, height);
  cr->clip();
  // Shapes are cut to the span plus a pixel, so a range or line of a very
  // long timeline never hands Cairo coordinates far off the surface.
  const double left = x0 - 1;
  const double right = x1 + 1;
  auto row = [&](double y) { cr->rectangle(left, y, right - left, 1); };

  setColor(cr, in_.colors.line, 0.4);
  row(kRulerHeight);
  double y = kRulerHeight;
  for (double lane : in_.laneHeights) {
    y += lane;
    row(y);
  }
  cr->fill();

  if (in_.markedRange) {
    const double from = std::max(xOf(in_.markedRange->first), left);
    const double to = std::min(xOf(in_.markedRange->second), right);
    if (to > from) {
      setColor(cr, in_.colors.primary, 0.35);
      cr->rectangle(from, 0, to - from, kRulerHeight);
      cr->fill();
      setColor(cr, in_.colors.primary, 0.06);
      cr->rectangle(from, kRulerHeight, to - from, height - kRulerHeight);
      cr->fill();
    }
  }

  auto bracket = [&](std::optional<int64_t> mark, double arm) {
    if (!mark) return;
    const double x = xOf(*mark);
    if (x + kMarkerHalfWidth < left || x - kMarkerHalfWidth > right) return;
    cr->move_to(x + arm, 1);
    cr->line_to(x, 1);
    cr->line_to(x, kRulerHeight - 1);
    cr->line_to(x + arm, kRulerHeight - 1);
  };
  bracket(in_.markIn, kMarkerHalfWidth);
  bracket(in_.markOut, -kMarkerHalfWidth);
  setColor(cr, in_.colors.primary, 1);
  cr->set_line_width(2);
  cr->stroke();

  paintTicks(cr, width, {left, right});

  if (in_.markers) {
    for (int64_t marker : *in_.markers) {
      const double x = xOf(marker);
      if (x + kMarkerHalfWidth < left || x - kMarkerHalfWidth > right) continue;
      setColor(cr, kMarkerColor, 0.4);
      cr->rectangle(std::floor(x), kRulerHeight, 1, height - kRulerHeight);
      cr->fill();
      setColor(cr, kMarkerColor, 1);
      cr->move_to(x - kMarkerHalfWidth, 12);
      cr->line_to(x + kMarkerHalfWidth, 12);
      cr->line_to(x, kRulerHeight);
      cr->close_path();
      cr->fill();
    }
  }
  cr->restore();
}

void RulerPainter::paintTicks(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                              VisibleSpan span) const {
  if (in_.pixelsPerSecond <= 0) return;
  const int step = tickStepSeconds(in_.pixelsPerSecond);
  const double stepPx = step * in_.pixelsPerSecond;
  auto first = static_cast<int64_t>(std::max(0.0, std::floor((span.x0 - kLabelReach) / stepPx)));
  // One layout for every label: building one per label costs several times
  // the drawing.
  PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_absolute_size(font, kLabelSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  setColor(cr, in_.colors.label, 1);
  for (int64_t k = first;; ++k) {
    const int64_t seconds = k * step;
    const double x = double(seconds) * in_.pixelsPerSecond;
    if (x >= width || x >= span.x1) break;
    cr->rectangle(std::floor(x), 0, 1, kTickHeight);
    cr->fill();
    const std::string label = formatTimecode(seconds * 1000, false);
    pango_layout_set_text(layout, label.data(), static_cast<int>(label.size()));
    cr->move_to(x + 2, kTickHeight);
    pango_cairo_show_layout(cr->cobj(), layout);
  }
  g_object_unref(layout);
}

bool RulerPainter::shouldRepaint(const RulerPainter& old) const {
  const Inputs& a = in_;
  const Inputs& b = old.in_;
  return a.pixelsPerSecond != b.pixelsPerSecond || a.laneHeights.size() != b.laneHeights.size() ||
         a.markers != b.markers || a.markedRange != b.markedRange || a.markIn != b.markIn ||
         a.markOut != b.markOut;
}

}  // namespace tandrel
