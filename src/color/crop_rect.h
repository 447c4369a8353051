#pragma once

namespace tandrel {

// A rectangle in fractions of a source frame (0..1), as edges.
struct SourceRect {
  double left = 0;
  double top = 0;
  double right = 1;
  double bottom = 1;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  bool operator==(const SourceRect&) const = default;
};

// The largest window of the target aspect inside a source of another aspect
// (both width / height), placed by a centre in 0..1 across the free space: 0
// at the left (top) edge, 1 at the right (bottom) edge. A quotient that is not
// a number stays one.
SourceRect cropRectForAspect(double centreX, double centreY, double sourceAspect,
                             double targetAspect);

}  // namespace tandrel
