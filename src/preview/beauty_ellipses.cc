/*
 * Turns tracked faces into the ellipses and blur size used on the canvas. ellipsesAt samples each
 * track through ellipseAt, mapEllipses carries the results from source fractions to canvas
 * fractions, and beautyBlurRadius scales a radius measured on the source frame by the first
 * mapping.
 */
#include "preview/beauty_ellipses.h"

#include <algorithm>

namespace tandrel {

FaceEllipse ellipseAt(const FaceEllipseTrack& track, int64_t st) {
  const auto& keys = track.keys;
  if (keys.empty()) return {0, 0, 0, 0};
  if (st <= keys.front().t) return keys.front().ellipse;
  if (st >= keys.back().t) return keys.back().ellipse;
  // The early returns leave st strictly between the first and last key, so a key exists on both
  // sides. The keys must be sorted by time. With keys at 0 and 1000, st 250 gives f = 0.25.
  const auto after =
      std::upper_bound(keys.begin(), keys.end(), st,
                       [](int64_t t, const FaceEllipseKeyframe& k) { return t < k.t; });
  const FaceEllipseKeyframe& b = *after;
  const FaceEllipseKeyframe& a = *(after - 1);
  const double f = b.t == a.t ? 0 : double(st - a.t) / double(b.t - a.t);
  const auto mix = [f](double from, double to) { return from + (to - from) * f; };
  return {mix(a.ellipse.cx, b.ellipse.cx), mix(a.ellipse.cy, b.ellipse.cy),
          mix(a.ellipse.rx, b.ellipse.rx), mix(a.ellipse.ry, b.ellipse.ry)};
}

std::vector<FaceEllipse> ellipsesAt(const FaceTrackSet& faces, int64_t st) {
  std::vector<FaceEllipse> ellipses;
  for (const auto& track : faces.tracks) {
    const FaceEllipse e = ellipseAt(track, st);
    if (e.rx > 0.002 && e.ry > 0.002) ellipses.push_back(e);
  }
  return ellipses;
}

std::vector<FaceEllipse> mapEllipses(const std::vector<FaceEllipse>& ellipses,
                                     const std::vector<SourceMapping>& mappings) {
  std::vector<FaceEllipse> mapped;
  for (const auto& e : ellipses) {
    for (const auto& [s, d] : mappings) {
      // The right and bottom edges are exclusive, so a centre on the border between two adjoining
      // sources is mapped once.
      if (e.cx < s.left || e.cx >= s.right || e.cy < s.top || e.cy >= s.bottom) continue;
      // With a source spanning 0.2 to 0.6 and a canvas spanning 0 to 1, cx 0.3 lands at 0.25 and
      // rx 0.1 grows to 0.25.
      mapped.push_back({d.left + (e.cx - s.left) / s.width() * d.width(),
                        d.top + (e.cy - s.top) / s.height() * d.height(),
                        e.rx / s.width() * d.width(), e.ry / s.height() * d.height()});
    }
  }
  return mapped;
}

double beautyBlurRadius(const FaceTrackSet& faces, double smoothing, const SourceMapping& first,
                        double canvasHeight) {
  if (smoothing < 1) return 0;
  const double frameHeight = faces.frameHeight;
  // In source frame pixels, at least 1.5. A median face height of 0.2 in a 1080 frame gives 9.72;
  // with full-height source and canvas rectangles and a canvas height of 1920, the result is
  // 17.28.
  const double base = std::max(1.5, 0.045 * faces.medianFaceHeight * frameHeight);
  return base / frameHeight * first.canvas.height() * canvasHeight / first.source.height();
}

}  // namespace tandrel
