// What each per-pixel grade operation does to one colour.
#include <cmath>
#include <variant>

#include "color/color_adjustments.h"
#include "color/color_math.h"
#include "color/curve_eval.h"
#include "color/detail/grade_steps.h"
#include "color/grade_operation.h"
#include "color/lut3d.h"

namespace tandrel {

namespace {

Rgb mixTowards(const Rgb& from, const Rgb& to, double k) {
  return {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k};
}

// ITU-R BT.709 transfer function.
double rec709Encode(double v) {
  // Stops negative input before the power, which would give NaN for it.
  if (v <= 0) return 0;
  if (v < 0.018) return 4.5 * v;
  return 1.099 * std::pow(v, 0.45) - 0.099;
}

}  // namespace

// The order matters: exposure and white balance scale the unclamped input, the wheels get a
// clamped colour, and contrast and saturation then work on the wheels' result.
Rgb PrimaryGrade::apply(const Rgb& c) const {
  Rgb out = c;
  if (exposure != 0) {
    const double scale = std::exp2(exposure);
    out = {out.r * scale, out.g * scale, out.b * scale};
  }
  if (temperature != 0 || tint != 0) {
    // Temperature 1 scales red by 1.12 and blue by 0.88; a positive tint raises both and lowers
    // green.
    out = {out.r * (1 + 0.12 * temperature + 0.06 * tint), out.g * (1 - 0.08 * tint),
           out.b * (1 - 0.12 * temperature + 0.06 * tint)};
  }
  out = detail::applyWheels(lift, gamma, gain, clamp01(out));
  if (contrast != 1) {
    // The pivot value stays where it is: with contrast 1.5 and pivot 0.5, 0.7 becomes 0.8.
    out = {(out.r - pivot) * contrast + pivot, (out.g - pivot) * contrast + pivot,
           (out.b - pivot) * contrast + pivot};
  }
  if (saturation != 1) {
    // Luma is taken after contrast, so saturation 0 gives the grey of the contrasted colour.
    const double y = luma(out);
    out = {y + (out.r - y) * saturation, y + (out.g - y) * saturation,
           y + (out.b - y) * saturation};
  }
  return clamp01(out);
}

Rgb CurvesGrade::apply(const Rgb& c) const {
  const Rgb toned = detail::applyToneCurves(curves, clamp01(c));
  const bool hueFlat = isFlatHueCurve(hueVsHue);
  const bool satFlat = isFlatHueCurve(hueVsSat);
  const bool lumFlat = isFlatHueCurve(lumVsSat);
  // Skips the trip through HSL when no hue or saturation curve has an effect.
  if (hueFlat && satFlat && lumFlat) return toned;
  const Hsl hsl = rgbToHsl(toned);
  const double y = luma(toned);
  // A curve value of 0.5 means no shift and the full range is half a turn either way: 0.55 turns
  // the hue by 18 degrees.
  const double h =
      hueFlat ? hsl.h : positiveMod(hsl.h + (evalHueCurve(hueVsHue, hsl.h / 360) - 0.5) * 360, 360);
  // Here 0.5 means factor 1, so the factor runs from 0 to 2. The curve is read at the hue before
  // the shift, and the luminance curve multiplies on top.
  double e = satFlat ? 1 : evalHueCurve(hueVsSat, hsl.h / 360) * 2;
  if (!lumFlat) e *= evalLinearCurve(lumVsSat, y) * 2;
  return hslToRgb({h, clamp01(hsl.s * e), hsl.l});
}

Rgb HslGrade::apply(const Rgb& c) const {
  const Rgb clamped = clamp01(c);
  return detail::anyHslShift(hsl) ? applyHslRanges(hsl, clamped) : clamped;
}

Rgb ColorSpaceTransform::apply(const Rgb& c) const {
  const double gain = exposure == 0 ? 1 : std::exp2(exposure);
  // Exposure is a gain on linear light, so it comes after the log decoding and before the
  // highlight roll-off and the Rec.709 encoding.
  const auto channel = [&](double v) {
    return clamp01(rec709Encode(softClipHighlights(rollOff, cameraLogToLinear(from, v) * gain)));
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

Rgb LutGrade::apply(const Rgb& c) const {
  // A node whose LUT has not been attached passes the colour through, even if it names a path.
  if (!lut || strength <= 0) return c;
  const Rgb out = lut->lookup(c);
  return strength >= 1 ? out : mixTowards(c, out, strength);
}

Rgb PhotoMatchGrade::apply(const Rgb& c) const { return match ? match->apply(c) : c; }

Rgb applyGradeOperation(const GradeOperation& op, const Rgb& c) {
  return std::visit(
      [&c](const auto& operation) -> Rgb {
        // Checked at compile time for each alternative: an operation without a per-colour apply
        // returns the colour as it came.
        if constexpr (requires { operation.apply(c); }) {
          return operation.apply(c);
        } else {
          return c;
        }
      },
      op);
}

}  // namespace tandrel
