/*
 * Completes a point list with its end knots and draws the tone curve through them. The painter
 * works in a square with its origin at the top left, so each curve y is drawn at 1 - y. Layers go
 * from the background through the grid to the curve and its knots.
 */
#include "color/ui/curve_graph_painter.h"

#include <cmath>
#include <vector>

#include "color/curve_eval.h"

namespace tandrel {

CurvePoints curveKnots(const CurvePoints& points) {
  // The empty test must come first, since front() and back() need an element. Only x matters:
  // {(0.5, 0.7)} gains both ends, while a list starting at (0, 0.2) keeps that start.
  const bool openStart = points.empty() || points.front().x > 0;
  const bool openEnd = points.empty() || points.back().x < 1;
  if (!openStart && !openEnd) return points;
  std::vector<CurvePoint> knots;
  knots.reserve(points.size() + 2);
  if (openStart) knots.push_back({0, 0});
  knots.insert(knots.end(), points.begin(), points.end());
  if (openEnd) knots.push_back({1, 1});
  return knots;
}

namespace {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  // Alpha is the top byte: 0xFFFF8000 is opaque with red 1, green 128/255 and blue 0.
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                      (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace

void CurveGraphPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double side) const {
  const double a = side;
  cr->save();
  cr->rectangle(0, 0, a, a);
  cr->set_source_rgba(0, 0, 0, 138 / 255.0);
  cr->fill();

  // Hairlines sit on pixel centres so they stay one device pixel wide.
  double px = 1;
  double py = 1;
  // Gives the size of one device pixel in user units, for example 0.5 at a scale of 2.
  cr->device_to_user_distance(px, py);
  const double hair = std::abs(px);
  const auto snap = [hair](double v) { return (std::floor(v / hair) + 0.5) * hair; };
  cr->set_source_rgba(1, 1, 1, 61 / 255.0);
  cr->set_line_width(hair);
  cr->rectangle(hair / 2, hair / 2, a - hair, a - hair);
  for (const double f : {0.25, 0.5, 0.75}) {
    // With a = 240 and hair = 1, the first line moves from 60 to 60.5.
    const double at = snap(a * f);
    cr->move_to(at, 0);
    cr->line_to(at, a);
    cr->move_to(0, at);
    cr->line_to(a, at);
  }
  cr->move_to(0, a);
  cr->line_to(a, 0);
  cr->stroke();

  setColor(cr, argb);
  if (!knots.empty()) {
    // Sampled at 65 places, so the drawn curve is 64 straight segments whatever the side.
    for (int j = 0; j <= 64; ++j) {
      const double x = j / 64.0;
      const double y = (1 - evalToneCurve(knots, x)) * a;
      if (j == 0) {
        cr->move_to(x * a, y);
      } else {
        cr->line_to(x * a, y);
      }
    }
    cr->set_line_width(2);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  }
  for (const auto& knot : knots) {
    cr->arc(knot.x * a, (1 - knot.y) * a, 4, 0, 2 * M_PI);
    cr->fill();
  }
  cr->restore();
}

}  // namespace tandrel
