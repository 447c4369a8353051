#pragma once

#include "color/color_enums.h"
#include "color/rgb.h"

namespace tandrel {

// Hue in degrees (0 <= h < 360 when produced here), saturation and lightness
// 0..1.
struct Hsl {
  double h = 0;
  double s = 0;
  double l = 0;

  bool operator==(const Hsl&) const = default;
};

// CIELAB, L 0..100, white point D65.
struct Lab {
  double l = 0;
  double a = 0;
  double b = 0;

  bool operator==(const Lab&) const = default;
};

// min(max(v, 0), 1); a NaN stays NaN.
inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline Rgb clamp01(const Rgb& c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b)}; }
// The non-negative remainder for a positive m (-30 mod 360 = 330).
double positiveMod(double a, double m);
// Rec. 709 luma.
inline double luma(const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

Hsl rgbToHsl(const Rgb& c);
// Any finite hue; a hue that is not finite gives the grey (l, l, l).
Rgb hslToRgb(const Hsl& hsl);
// sRGB (IEC 61966-2-1) to CIELAB D65; channels are clamped to 0..1 first.
Lab srgbToLab(const Rgb& c);
Rgb labToSrgb(const Lab& lab);

// A soft S-shaped curve around 0.5 with slope k there.
double sCurve(double x, double k);
// The colour through a film stock's print look (mono gives grey, unclamped).
Rgb filmStockLook(FilmStock stock, const Rgb& c);
// A camera log code value (0..1) to linear scene reflectance.
double cameraLogToLinear(CameraLog log, double x);
// Rolls values above the knee clamp(roll, 0.1, 1) off towards 1.
double softClipHighlights(double roll, double v);

}  // namespace tandrel
