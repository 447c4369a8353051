/*
 * Paints translucent black over the parts of the picture that a crop leaves out. A single window
 * is cut out by the fill rule, while a split is worked out as a pixel region first, because
 * overlapping panels would upset an even-odd path.
 */
#include "fx/ui/reframe_dim_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace tandrel {

namespace {

// Rounds the edges, not the size, so panels that share an edge still meet. With x 10.4 and width
// 20.3 the edges become 10 and 31, and a neighbour starting at 30.7 also starts at 31.
cairo_rectangle_int_t wholePixels(const OverlayRect& r) {
  const auto left = static_cast<int>(std::lround(r.x));
  const auto top = static_cast<int>(std::lround(r.y));
  const auto right = static_cast<int>(std::lround(r.x + r.width));
  const auto bottom = static_cast<int>(std::lround(r.y + r.height));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace

void ReframeDimPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr) const {
  cr->save();
  // Points inside both rectangles are crossed twice and stay clear. A part of inner lying beyond
  // outer would be darkened, so inner has to lie within it.
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  cr->rectangle(outer.x, outer.y, outer.width, outer.height);
  cr->rectangle(inner.x, inner.y, inner.width, inner.height);
  cr->set_source_rgba(0, 0, 0, kDimAlpha);
  cr->fill();
  cr->restore();
}

void SplitDimPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr) const {
  const cairo_rectangle_int_t outerPixels = wholePixels(outer);
  cairo_region_t* remainder = cairo_region_create_rectangle(&outerPixels);
  cairo_region_t* clear = cairo_region_create();
  for (const OverlayRect& panel : panels) {
    const cairo_rectangle_int_t pixels = wholePixels(panel);
    cairo_region_union_rectangle(clear, &pixels);
  }
  cairo_region_subtract(remainder, clear);
  cr->save();
  // The rectangles of a region don't overlap, so each remaining pixel is darkened once.
  const int count = cairo_region_num_rectangles(remainder);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(remainder, i, &r);
    cr->rectangle(r.x, r.y, r.width, r.height);
  }
  cr->set_source_rgba(0, 0, 0, ReframeDimPainter::kDimAlpha);
  cr->fill();
  cr->restore();
  cairo_region_destroy(clear);
  cairo_region_destroy(remainder);
}

}  // namespace tandrel
