/*
 * Applies a film look to one colour in stages: the stock's colour response mixed in by strength,
 * then split tinting of shadows and highlights, then a lift of the blacks. Each stage works on the
 * result of the one before and is skipped when its amounts are not above 0. The final clamp brings
 * the result back to 0..1.
 */
#include <cmath>

#include "color/color_math.h"
#include "color/grade_operation.h"

namespace tandrel {

namespace {

// Hue the teal-orange look pulls towards, and the skin hue it protects.
constexpr double kTealHue = 190;
constexpr double kSkinHue = 25;
constexpr double kSkinWidth = 35;

Rgb tealOrange(const Rgb& c, double y) {
  const Hsl hsl = rgbToHsl(c);
  // Distance to the skin hue the short way round the circle: hue 355 gives 330, which becomes 30,
  // and so a skin weight of 1 - 30/35, about 0.14.
  double d = positiveMod(std::abs(hsl.h - kSkinHue), 360);
  if (d > 180) d = 360 - d;
  const double skin = d < kSkinWidth ? 1 - d / kSkinWidth : 0;
  // Signed shortest turn towards teal, from -180 up to 180: hue 20 gives 170, hue 350 gives -160.
  // Without the wrap some hues would turn the long way round.
  const double step = positiveMod(kTealHue - hsl.h + 540, 360) - 180;
  // A colour turns at most half of the way, less the brighter it is, and not at all at the exact
  // skin hue.
  const double h = positiveMod(hsl.h + (1 - skin) * (1 - y) * 0.5 * step, 360);
  const double s = clamp01(hsl.s * (1 + 0.15 * skin));
  const Rgb shifted = hslToRgb({h, s, hsl.l});
  return clamp01(Rgb{sCurve(shifted.r, 1.2), sCurve(shifted.g, 1.2), sCurve(shifted.b, 1.2)});
}

}  // namespace

Rgb filmStockLook(FilmStock stock, const Rgb& c) {
  const double y = luma(c);
  switch (stock) {
    case FilmStock::print2383:
      return clamp01(Rgb{sCurve(1.02 * c.r + 0.01, 1.35), sCurve(c.g, 1.3),
                         sCurve(0.95 * c.b + 0.02 * (1 - y), 1.25)});
    case FilmStock::eterna: {
      const auto towardsLuma = [y](double v) { return (v - y) * 0.8 + y; };
      return clamp01(Rgb{sCurve(0.97 * towardsLuma(c.r), 1.1),
                         sCurve(towardsLuma(c.g) + 0.015 * (1 - y), 1.1),
                         sCurve(towardsLuma(c.b) + 0.02 * (1 - y), 1.05)});
    }
    case FilmStock::bleachBypass: {
      // Keeps 40 percent of each channel's distance from luma before the contrast curve.
      const auto bleach = [y](double v) { return sCurve(v + (y - v) * 0.6, 1.6); };
      return clamp01(Rgb{bleach(c.r), bleach(c.g), bleach(c.b)});
    }
    case FilmStock::tealOrange:
      return tealOrange(c, y);
    case FilmStock::mono: {
      const double v = sCurve(0.25 * c.r + 0.65 * c.g + 0.1 * c.b, 1.3);
      return {v, v, v};
    }
  }
  // Reached only by a stock value outside the enum; the colour then passes unchanged.
  return c;
}

Rgb FilmLook::apply(const Rgb& c) const {
  Rgb out = c;
  if (strength > 0) {
    const Rgb look = filmStockLook(stock, out);
    // A strength above 1 acts as 1, so the mix does not overshoot the look.
    const double k = clamp01(strength);
    out = {out.r + (look.r - out.r) * k, out.g + (look.g - out.g) * k,
           out.b + (look.b - out.b) * k};
  }
  if (shadowSat > 0 || highlightSat > 0) {
    const double y = luma(out);
    // At full saturation and half lightness the channels lie around 0.5, so subtracting 0.5 below
    // gives a push that raises some channels and lowers others.
    const Rgb shadow = hslToRgb({positiveMod(shadowHue, 360), 1, 0.5});
    const Rgb highlight = hslToRgb({positiveMod(highlightHue, 360), 1, 0.5});
    // The squared weights keep the two tints apart: at luma 0.5 each has a quarter of its full
    // effect, 0.075 for a saturation of 1.
    const double shadowAmount = shadowSat * (1 - y) * (1 - y) * 0.3;
    const double highlightAmount = highlightSat * y * y * 0.3;
    out = {out.r + (shadow.r - 0.5) * shadowAmount + (highlight.r - 0.5) * highlightAmount,
           out.g + (shadow.g - 0.5) * shadowAmount + (highlight.g - 0.5) * highlightAmount,
           out.b + (shadow.b - 0.5) * shadowAmount + (highlight.b - 0.5) * highlightAmount};
  }
  if (fade > 0) {
    // Full fade lifts black to 0.18 while white stays at 1.
    const double f = 0.18 * clamp01(fade);
    out = {out.r * (1 - f) + f, out.g * (1 - f) + f, out.b * (1 - f) + f};
  }
  return clamp01(out);
}

}  // namespace tandrel
