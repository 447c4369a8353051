/*
 * Turns a speed preset into a table that maps source time to output time. The preset's points are
 * interpolated at the middle of 48 equal steps, these factors are kept for the life of the
 * program, and a table adds up the steps divided by factor and speed.
 */
#include "timeline/speed_curve.h"
#include "timeline/time_math.h"

#include <algorithm>

namespace tandrel {
namespace {

using Point = std::pair<double, double>;

// Points must ascend in progress from 0 to 1, as the lookup takes the first one at or past the
// wanted progress.
constexpr Point kMontage[] = {{0, 1.8}, {0.35, 1.8}, {0.5, 0.6}, {0.65, 1.8}, {1, 1.8}};
constexpr Point kHero[] = {{0, 1}, {0.3, 1}, {0.4, 0.3}, {0.7, 0.3}, {0.8, 1}, {1, 1}};
constexpr Point kBullet[] = {{0, 1.6}, {0.4, 0.25}, {0.6, 0.25}, {1, 1.6}};
constexpr Point kFlashIn[] = {{0, 4}, {0.5, 1}, {1, 1}};
constexpr Point kFlashOut[] = {{0, 1}, {0.5, 1}, {1, 4}};

}  // namespace

std::span<const Point> speedCurvePoints(SpeedCurve curve) {
  switch (curve) {
    case SpeedCurve::none:
      return {};
    case SpeedCurve::montage:
      return kMontage;
    case SpeedCurve::hero:
      return kHero;
    case SpeedCurve::bullet:
      return kBullet;
    case SpeedCurve::flashIn:
      return kFlashIn;
    case SpeedCurve::flashOut:
      return kFlashOut;
  }
  return {};
}

double speedCurveValueAt(SpeedCurve curve, double progress) {
  const auto points = speedCurvePoints(curve);
  if (points.empty()) return 1;
  const double p = clampTo(progress, 0.0, 1.0);
  for (size_t j = 1; j < points.size(); ++j) {
    const auto [p1, s1] = points[j];
    if (p1 < p) continue;
    const auto [p0, s0] = points[j - 1];
    if (p1 == p0) return s1;
    // For hero at 0.35 the points are (0.3, 1) and (0.4, 0.3), giving 1 - 0.7 × 0.5 = 0.65.
    return s0 + (s1 - s0) * (p - p0) / (p1 - p0);
  }
  return points.back().second;
}

namespace {

using StepFactors = std::array<double, 48>;

// The factor at the middle of each 48th, per preset; constant, built once.
const StepFactors& stepFactors(SpeedCurve curve) {
  static const auto factors = [] {
    // Indexed by the enum's value, so the size must cover every SpeedCurve; none gets factors of
    // 1.
    std::array<StepFactors, 6> all{};
    for (size_t c = 0; c < all.size(); ++c) {
      for (int k = 0; k < 48; ++k) all[c][k] = speedCurveValueAt(SpeedCurve(c), (k + 0.5) / 48);
    }
    return all;
  }();
  return factors[size_t(curve)];
}

}  // namespace

SpeedCurveTable speedCurveTimeTable(SpeedCurve curve, double spanMs, double speed) {
  const StepFactors& factors = stepFactors(curve);
  SpeedCurveTable table{};
  const double step = spanMs / 48;
  // With curve none, a span of 4800 and speed 2, each step adds 100 / 2 = 50 and the last entry is
  // 2400. speed must not be 0.
  for (int k = 0; k < 48; ++k) table[k + 1] = table[k] + step / (factors[k] * speed);
  return table;
}

}  // namespace tandrel
