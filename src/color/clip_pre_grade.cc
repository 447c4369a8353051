/*
 * Takes one pixel through up to three optional stages, each working on the output of the one
 * before.
 */
#include "color/clip_pre_grade.h"

#include "color/color_math.h"
#include "color/lut3d.h"

namespace tandrel {

// The shadows term peaks at v = 0.25, where shadows = 1 adds about 0.105; the highlights term
// mirrors it at 0.75.
double shadowHighlightCurve(double v, double shadows, double highlights) {
  const double inverse = 1 - v;
  return clamp01(
      v + (4 * shadows * v * inverse * inverse * inverse + 4 * highlights * v * v * v * inverse) *
              0.25);
}

Rgb clipPreGrade(const Rgb& c, const std::optional<ClipColorMatrix>& matrix, double shadows,
                 double highlights, const Lut3D* lut) {
  Rgb out = c;
  if (matrix) {
    const ClipColorMatrix& m = *matrix;
    // Scaling to 255 and back lets the offset stay in 8-bit units: 25.5 adds 0.1. The alpha column
    // is not read.
    const auto row = [&](size_t k) {
      return clamp01(
          ((m[5 * k] * c.r + m[5 * k + 1] * c.g + m[5 * k + 2] * c.b) * 255 + m[5 * k + 4]) / 255);
    };
    out = {row(0), row(1), row(2)};
  }
  if (shadows != 0 || highlights != 0) {
    out = {shadowHighlightCurve(out.r, shadows, highlights),
           shadowHighlightCurve(out.g, shadows, highlights),
           shadowHighlightCurve(out.b, shadows, highlights)};
  }
  return lut ? lut->lookup(out) : out;
}

}  // namespace tandrel
