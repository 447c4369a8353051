#include "color/curve_eval.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "color/color_math.h"

namespace tandrel {

namespace {

// Curves are evaluated per pixel from their points: lists of the usual size
// are worked on in stack storage, so an evaluation allocates nothing. The
// storage is left uninitialised: every element read is written first.
constexpr size_t kInlinePoints = 32;

class ScratchArray {
 public:
  explicit ScratchArray(size_t n) {
    if (n > kInlinePoints) heap_.resize(n);
    data_ = n > kInlinePoints ? heap_.data() : inline_.data();
  }
  double& operator[](size_t i) { return data_[i]; }

 private:
  std::array<double, kInlinePoints> inline_;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::vector<double> heap_;
  double* data_ = nullptr;
};

bool byX(const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; }

// The points in x order: the list itself when already sorted (as read from
// JSON), else a sorted copy kept in `copy`.
std::span<const CurvePoint> sortedPoints(const CurvePoints& points, std::vector<CurvePoint>& copy) {
  if (std::is_sorted(points.begin(), points.end(), byX)) {
    return points.items();
  }
  copy.assign(points.begin(), points.end());
  std::stable_sort(copy.begin(), copy.end(), byX);
  return copy;
}

double lerp(const CurvePoint& a, const CurvePoint& b, double x) {
  if (b.x - a.x <= 0) return b.y;
  return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

}  // namespace

double evalToneCurve(const CurvePoints& points, double x) {
  const bool leadIn = points.front().x > 0;
  const bool leadOut = points.back().x < 1;
  const size_t n = points.size() + (leadIn ? 1 : 0) + (leadOut ? 1 : 0);
  ScratchArray kx(n);
  ScratchArray ky(n);
  size_t at = 0;
  const auto push = [&](double px, double py) {
    kx[at] = px;
    ky[at] = py;
    ++at;
  };
  if (leadIn) push(0, 0);
  for (const auto& p : points) push(p.x, p.y);
  if (leadOut) push(1, 1);

  if (x <= kx[0] || n < 2) return clamp01(ky[0]);
  if (x >= kx[n - 1]) return clamp01(ky[n - 1]);

  // The segment holding x; tangents past its right knot's neighbour do not
  // reach it, so the Fritsch-Carlson sweep stops there.
  size_t j = 0;
  while (j + 2 < n && !(x <= kx[j + 1])) ++j;
  const size_t last = std::min(j + 2, n - 1);  // last tangent needed

  ScratchArray slope(n);
  ScratchArray tangent(n);
  for (size_t k = 0; k <= std::min(j + 2, n - 2); ++k) {
    const double h = kx[k + 1] - kx[k];
    slope[k] = h == 0 ? 0 : (ky[k + 1] - ky[k]) / h;
  }
  tangent[0] = slope[0];
  for (size_t k = 1; k <= last; ++k) {
    tangent[k] = k == n - 1                    ? slope[n - 2]
                 : slope[k - 1] * slope[k] > 0 ? (slope[k - 1] + slope[k]) / 2
                                               : 0;
  }
  for (size_t k = 0; k < last; ++k) {
    if (slope[k] == 0) {
      tangent[k] = 0;
      tangent[k + 1] = 0;
      continue;
    }
    const double alpha = tangent[k] / slope[k];
    const double beta = tangent[k + 1] / slope[k];
    const double norm = alpha * alpha + beta * beta;
    if (norm > 9) {
      const double tau = 3 / std::sqrt(norm);
      tangent[k] = tau * alpha * slope[k];
      tangent[k + 1] = tau * beta * slope[k];
    }
  }

  const double h = kx[j + 1] - kx[j];
  const double t = (x - kx[j]) / h;
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double y = (2 * t3 - 3 * t2 + 1) * ky[j] + (t3 - 2 * t2 + t) * h * tangent[j] +
                   (-2 * t3 + 3 * t2) * ky[j + 1] + (t3 - t2) * h * tangent[j + 1];
  return clamp01(y);
}

double evalLinearCurve(const CurvePoints& points, double x) {
  if (points.empty()) return 0.5;
  std::vector<CurvePoint> copy;
  const auto sorted = sortedPoints(points, copy);
  if (x <= sorted.front().x) return sorted.front().y;
  if (x >= sorted.back().x) return sorted.back().y;
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    if (x <= sorted[i + 1].x) return lerp(sorted[i], sorted[i + 1], x);
  }
  return sorted.back().y;  // x is NaN
}

double evalHueCurve(const CurvePoints& points, double x) {
  if (points.empty()) return 0.5;
  if (points.size() == 1) return points.front().y;
  std::vector<CurvePoint> copy;
  const auto sorted = sortedPoints(points, copy);
  if (x < sorted.front().x) x += 1;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const CurvePoint& a = sorted[i];
    const CurvePoint b =
        i + 1 < sorted.size() ? sorted[i + 1] : CurvePoint{sorted.front().x + 1, sorted.front().y};
    if (a.x <= x && x <= b.x) return lerp(a, b, x);
  }
  return sorted.front().y;
}

}  // namespace tandrel
