/*
 * Converts colours between sRGB, HSL and CIELAB and supplies tone curves for contrast, camera log
 * footage and highlights. The way to Lab decodes each channel to linear light, goes through a
 * matrix to XYZ relative to white, then through labF; labToSrgb takes the same steps backwards.
 * The HSL pair shares positiveMod, which brings hues into a single turn. The functions keep no
 * state and depend on no order of calls.
 */
#include "color/color_math.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

namespace {

// These are the fractions 216/24389 and 24389/27. With them both branches of labF give 6/29 (about
// 0.2069) at the threshold, so the curve has no step there; changing one constant alone would open
// a gap.
constexpr double kLabEpsilon = 0.008856451679035631;
constexpr double kLabKappa = 903.2962962962963;
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZ = 1.08883;

double labF(double t) { return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16) / 116; }

// The cube is tested against the threshold of labF, so the branch that made f is the one undone
// here. For f = 16/116 the linear branch gives 0.
double labFInverse(double f) {
  const double cube = f * f * f;
  return cube > kLabEpsilon ? cube : (116 * f - 16) / kLabKappa;
}

double srgbDecode(double c) {
  c = clamp01(c);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The inner clamp cuts linear values outside the sRGB gamut, which labToSrgb can produce, before
// pow sees them; the outer one catches rounding at the ends.
double srgbEncode(double c) {
  c = clamp01(c);
  return clamp01(c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
}

}  // namespace

double positiveMod(double a, double m) {
  // Most callers pass values already within one period; fmod would give
  // the same result, slower.
  if (a >= 0 && a < m) return a;
  if (a < 0 && a >= -m) {
    // A tiny negative a, such as -1e-20 with m = 360, rounds up to m itself when added; 0 is given
    // instead so the result stays below m.
    const double r = a + m;
    return r < m ? r : 0;
  }
  // fmod keeps the sign of a: -750 with m = 360 leaves -30, which the next line lifts to 330.
  const double r = std::fmod(a, m);
  return r < 0 ? r + m : r;
}

Hsl rgbToHsl(const Rgb& c) {
  const double max = std::max({c.r, c.g, c.b});
  const double min = std::min({c.r, c.g, c.b});
  const double l = (max + min) / 2;
  const double d = max - min;
  // Greys have no hue. Leaving here also keeps d, and the divisor of s for black and white, from
  // being a zero divisor.
  if (d < 1e-9) return {0, 0, l};
  const double s = clamp01(d / (1 - std::abs(2 * l - 1)));
  double h = 0;
  if (max == c.r) {
    // The quotient runs from -1 to 1 around red, and the modulo folds the negative half to the end
    // of the circle: (1, 0, 0.5) gives -0.5, then 5.5, so 330 degrees.
    h = positiveMod((c.g - c.b) / d, 6) * 60;
  } else if (max == c.g) {
    h = ((c.b - c.r) / d + 2) * 60;
  } else {
    h = ((c.r - c.g) / d + 4) * 60;
  }
  if (h < 0) h += 360;
  return {h, s, l};
}

Rgb hslToRgb(const Hsl& hsl) {
  // The sector is an integer conversion: a hue that is not finite has none.
  if (!std::isfinite(hsl.h)) return clamp01(Rgb{hsl.l, hsl.l, hsl.l});
  const double h = positiveMod(hsl.h, 360);
  const double chroma = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
  // The middle channel rises and falls once every 120 degrees: at hue 90, h / 60 is 1.5 and x is
  // half the chroma.
  const double x = chroma * (1 - std::abs(positiveMod(h / 60, 2) - 1));
  // Added to all three channels so that the largest and smallest lie evenly around the lightness.
  const double m = hsl.l - chroma / 2;
  Rgb c;
  switch (static_cast<int>(std::floor(h / 60))) {
    case 0:
      c = {chroma, x, 0};
      break;
    case 1:
      c = {x, chroma, 0};
      break;
    case 2:
      c = {0, chroma, x};
      break;
    case 3:
      c = {0, x, chroma};
      break;
    case 4:
      c = {x, 0, chroma};
      break;
    default:
      c = {chroma, 0, x};
      break;
  }
  return {clamp01(c.r + m), clamp01(c.g + m), clamp01(c.b + m)};
}

Lab srgbToLab(const Rgb& c) {
  const double r = srgbDecode(c.r);
  const double g = srgbDecode(c.g);
  const double b = srgbDecode(c.b);
  // The X and Z rows sum to the white point values, so white comes out as 1 on each axis and as
  // Lab (100, 0, 0), within rounding.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
  const double z = (0.0193339 * r + 0.119192 * g + 0.9503041 * b) / kWhiteZ;
  const double fx = labF(x);
  const double fy = labF(y);
  const double fz = labF(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Rgb labToSrgb(const Lab& lab) {
  const double fy = (lab.l + 16) / 116;
  const double fx = lab.a / 500 + fy;
  const double fz = fy - lab.b / 200;
  const double x = labFInverse(fx) * kWhiteX;
  const double y = labFInverse(fy);
  const double z = labFInverse(fz) * kWhiteZ;
  return {srgbEncode(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
          srgbEncode(-0.969266 * x + 1.8760108 * y + 0.041556 * z),
          srgbEncode(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}

double sCurve(double x, double k) {
  // The quotient below stays within -0.5 to 0.5 however large y gets: x = 1 with k = 2 gives 1 / 3
  // + 0.5, about 0.833.
  const double y = (x - 0.5) * k;
  return y / (1 + std::abs(2 * y)) + 0.5;
}

double cameraLogToLinear(CameraLog log, double x) {
  switch (log) {
    case CameraLog::slog3: {
      // The formula works on 10-bit code values. Both branches give 0.01125 at the switch, and
      // code 420 gives 0.18.
      const double code = 1023 * x;
      return code >= 171.2102946929 ? std::pow(10, (code - 420) / 261.5) * 0.19 - 0.01
                                    : (code - 95) * 0.01125 / 76.2102946929;
    }
    case CameraLog::vlog:
      return x < 0.181 ? (x - 0.125) / 5.6 : std::pow(10, (x - 0.598206) / 0.241514) - 0.00873;
    case CameraLog::clog:
      return x >= 0.0730597 ? (std::pow(10, (x - 0.0730597) / 0.529136) - 1) / 10.1596
                            : -(std::pow(10, (0.0730597 - x) / 0.529136) - 1) / 10.1596;
    case CameraLog::appleLog:
      if (x >= 0.20855531595464202) return std::pow(2, (x - 0.69336945) / 0.08550479) - 0.00964052;
      if (x >= 0) return std::sqrt(x / 47.28711236) - 0.05641088;
      return -0.05641088;
    case CameraLog::logc3:
      return x > 0.149657834105 ? (std::pow(10, (x - 0.385537) / 0.24719) - 0.052272) / 5.555556
                                : (x - 0.092809) / 5.367655;
  }
  return x;
}

double softClipHighlights(double roll, double v) {
  const double knee = std::clamp(roll, 0.1, 1.0);
  // Written as a negation so that a NaN is handed back unchanged.
  if (!(v > knee)) return v;
  // The slope is 1 at the knee, so the join shows no kink: knee 0.5 takes 1.0 to about 0.816. With
  // a knee of 1 the exponent is minus infinity and the result is exactly 1, a hard clip.
  return knee + (1 - knee) * (1 - std::exp(-(v - knee) / (1 - knee)));
}

}  // namespace tandrel
