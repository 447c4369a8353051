/*
 * Turns presses and drags into edits of a knot list and draws the result. Mouse positions are
 * first made relative to the centred square, then divided by its side to give curve units with y
 * upwards. Every edit works on a copy of the knots and goes through report, which stores it in
 * painter_, queues a redraw and then tells the host. dragged_ is an index into that list, held
 * from the press until the release or a removal.
 */
#include "color/ui/curve_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tandrel {

namespace {

// The hit radius is in pixels, while the gap between knots is in curve units.
constexpr double kHitRadius = 14;
constexpr double kKnotGap = 0.01;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

CurveEditor::CurveEditor(CurvePoints points, std::uint32_t argb,
                         std::function<void(const CurvePoints&)> onChanged)
    : painter_{curveKnots(points), argb}, onChanged_(std::move(onChanged)) {
  get_style_context()->add_class("curve-editor");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
}

// A host that passes reported points straight back causes no redraw. dragged_ is left alone, so a
// drag in progress goes on.
void CurveEditor::setPoints(const CurvePoints& points) {
  CurveGraphPainter next{curveKnots(points), painter_.argb};
  if (!next.shouldRepaint(painter_)) return;
  painter_ = std::move(next);
  queue_draw();
}

void CurveEditor::setColor(std::uint32_t argb) {
  if (argb == painter_.argb) return;
  painter_.argb = argb;
  queue_draw();
}

void CurveEditor::setOnChanged(std::function<void(const CurvePoints&)> onChanged) {
  onChanged_ = std::move(onChanged);
}

double CurveEditor::side() const { return std::min(get_allocated_width(), kMaxSide); }
// Rounded down to a whole pixel: a width of 301 gives a side of 240 and a left edge of 30, not
// 30.5.
double CurveEditor::squareLeft() const { return std::floor((get_allocated_width() - side()) / 2); }
double CurveEditor::squareTop() const {
  // Stays at 0 when the widget is lower than the square, so the top of the graph is not cut off.
  return std::max(0.0, std::floor((get_allocated_height() - side()) / 2));
}

Gtk::SizeRequestMode CurveEditor::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void CurveEditor::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 80;
  natural = kMaxSide;
}

void CurveEditor::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                       int& natural) const {
  // Asks for a square up to the limit: width 100 gives height 100, width 300 gives 240.
  minimum = natural = std::min(width, kMaxSide);
}

bool CurveEditor::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->translate(squareLeft(), squareTop());
  painter_.paint(cr, side());
  return true;
}

bool CurveEditor::on_button_press_event(GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return true;
  const double px = event->x - squareLeft();
  const double py = event->y - squareTop();
  // The detector comes first in the condition so that it sees each left press. A double click that
  // removes nothing falls through and acts as a plain press.
  if (clicks_.press(event->time, event->x, event->y) && removeAt(px, py)) return true;
  press(px, py);
  return true;
}

bool CurveEditor::on_motion_notify_event(GdkEventMotion* event) {
  if ((event->state & GDK_BUTTON1_MASK) != 0) {
    drag(event->x - squareLeft(), event->y - squareTop());
  }
  return true;
}

bool CurveEditor::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1) dragged_.reset();
  return true;
}

std::optional<std::size_t> CurveEditor::hitTest(double px, double py) const {
  const double s = side();
  const auto& knots = painter_.knots;
  for (std::size_t i = 0; i < knots.size(); ++i) {
    // Knot y is flipped to match the downward pixel axis. Where knots overlap, the lower index
    // wins.
    if (std::hypot(knots[i].x * s - px, (1 - knots[i].y) * s - py) < kHitRadius) return i;
  }
  return std::nullopt;
}

void CurveEditor::press(double px, double py) {
  // Picking an existing knot changes no points, so nothing is reported.
  dragged_ = hitTest(px, py);
  if (dragged_) return;
  const double s = side();
  if (s <= 0) return;
  // In a 240 px square a press at (120, 60) becomes (0.5, 0.75).
  const CurvePoint added{clamp01(px / s), clamp01(1 - py / s)};
  auto knots = painter_.knots.toVector();
  knots.push_back(added);
  std::stable_sort(knots.begin(), knots.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
  // The new point is the last of equal x after the stable sort.
  for (std::size_t i = knots.size(); i-- > 0;) {
    // Finds where the sort put the new point, so that the same press can go on to drag it.
    if (knots[i] == added) {
      dragged_ = i;
      break;
    }
  }
  report(std::move(knots));
}

void CurveEditor::drag(double px, double py) {
  const auto& knots = painter_.knots;
  // setPoints may have shortened the list during the drag, which would leave the index out of
  // range.
  if (!dragged_ || *dragged_ >= knots.size()) return;
  const double s = side();
  if (s <= 0) return;
  const std::size_t i = *dragged_;
  double x = clamp01(px / s);
  const double y = clamp01(1 - py / s);
  // The first and last knots move vertically only, which keeps the curve spanning 0 to 1.
  if (i == 0) {
    x = 0;
  } else if (i + 1 == knots.size()) {
    x = 1;
  } else {
    // Keeps the knots in x order and the index valid: between neighbours at 0.3 and 0.5, x stays
    // within 0.31 to 0.49.
    const double lo = knots[i - 1].x + kKnotGap;
    const double hi = knots[i + 1].x - kKnotGap;
    // Neighbours too close for a gap on both sides: the point stays.
    if (lo > hi) return;
    x = std::clamp(x, lo, hi);
  }
  auto next = knots.toVector();
  next[i] = {x, y};
  report(std::move(next));
}

bool CurveEditor::removeAt(double px, double py) {
  const auto hit = hitTest(px, py);
  const auto& knots = painter_.knots;
  if (!hit || *hit == 0 || *hit + 1 == knots.size()) return false;
  auto next = knots.toVector();
  next.erase(next.begin() + static_cast<std::ptrdiff_t>(*hit));
  // After the erase the old index would name the following knot, and further motion would drag
  // that one.
  dragged_.reset();
  report(std::move(next));
  return true;
}

void CurveEditor::report(CurvePoints knots) {
  // Stored before the callback runs, so knots() already gives the new list there.
  painter_.knots = std::move(knots);
  queue_draw();
  if (onChanged_) {
    // The callback may replace this editor's points; it gets its own copy.
    const CurvePoints reported = painter_.knots;
    onChanged_(reported);
  }
}

}  // namespace tandrel
