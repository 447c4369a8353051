/*
 * Pulls a proposed centre onto nearby guide lines and an angle onto nearby quarter turns.
 * snapToGuides runs snapAxis once per axis, so an item can snap on one axis and stay free on the
 * other.
 */
#include "preview/canvas_snapping.h"

#include <cmath>

namespace tandrel {
namespace {

constexpr double kSnapDistance = 6;
constexpr double kRotationSnap = 4;

}  // namespace

AxisSnap snapAxis(double c, double h, double length, std::optional<double> s,
                  std::optional<double> e) {
  struct Candidate {
    double guide;
    double correction;
  };
  // Each correction is what must be added to c. With c 104, h 100 and length 1000 the left edge
  // needs -4, so the result is 100 with guide 0.
  std::vector<Candidate> candidates = {
      {length / 2, length / 2 - c}, {0, h - c}, {length, length - h - c}};
  if (s) candidates.push_back({*s * length, *s * length + h - c});
  if (e) candidates.push_back({*e * length, *e * length - h - c});
  const Candidate* best = nullptr;
  for (const Candidate& candidate : candidates) {
    if (std::abs(candidate.correction) > kSnapDistance) continue;
    if (!best || std::abs(candidate.correction) < std::abs(best->correction)) best = &candidate;
  }
  if (!best) return {c, std::nullopt};
  return {c + best->correction, best->guide};
}

GuideSnap snapToGuides(const CanvasItemFrame& frame, CanvasPoint centre, CanvasSize canvas,
                       const std::optional<CanvasSafeZone>& safe) {
  // Only the extents are taken from the frame; its own centre plays no part.
  const CanvasRect bounds = frame.bounds();
  const auto pick = [&](double CanvasSafeZone::*field) -> std::optional<double> {
    if (!safe) return std::nullopt;
    return (*safe).*field;
  };
  const AxisSnap x = snapAxis(centre.x, bounds.width / 2, canvas.width, pick(&CanvasSafeZone::left),
                              pick(&CanvasSafeZone::right));
  const AxisSnap y = snapAxis(centre.y, bounds.height / 2, canvas.height,
                              pick(&CanvasSafeZone::top), pick(&CanvasSafeZone::bottom));
  GuideSnap snapped{{x.value, y.value}, {}, {}};
  if (x.guide) snapped.verticalGuides.push_back(*x.guide);
  if (y.guide) snapped.horizontalGuides.push_back(*y.guide);
  return snapped;
}

double snapRotation(double degrees) {
  // fmod keeps the sign of its input, hence the step below: -190 gives -10, then 350, then 170.
  double n = std::fmod(degrees + 180, 360);
  if (n < 0) n += 360;
  n -= 180;
  // Both half turns are listed, so 177 returns 180 and -177 returns -180.
  for (double stop : {-180.0, -90.0, 0.0, 90.0, 180.0}) {
    if (std::abs(n - stop) <= kRotationSnap) return stop;
  }
  return n;
}

}  // namespace tandrel
