#pragma once

namespace tandrel {

// A cubic Bézier timing curve from (0, 0) to (1, 1) with the control points
// (x1, y1) and (x2, y2), as CSS and animation toolkits define it.
struct CubicCurve {
  double x1, y1, x2, y2;
  // The eased progress for a time fraction t, clamped to 0..1.
  double transform(double t) const;
};

inline constexpr CubicCurve kEaseInOutCubic{0.645, 0.045, 0.355, 1.0};
inline constexpr CubicCurve kEaseOutCubic{0.215, 0.61, 0.355, 1.0};
inline constexpr CubicCurve kEaseIn{0.42, 0.0, 1.0, 1.0};
// Overshoots past 1 before settling.
inline constexpr CubicCurve kEaseOutBack{0.175, 0.885, 0.32, 1.275};

}  // namespace tandrel
