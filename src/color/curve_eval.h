#pragma once

#include "color/color_values.h"

namespace tandrel {

// A tone curve (monotone cubic Hermite through the points, Fritsch-Carlson
// tangents, anchored at (0, 0) and (1, 1) where the points leave the ends
// open) at x; the result is clamped to 0..1. The list must not be empty.
double evalToneCurve(const CurvePoints& points, double x);
// Straight lines between the points (the luminance-vs-saturation curve);
// 0.5 for an empty list.
double evalLinearCurve(const CurvePoints& points, double x);
// Straight lines between the points with the ends joined around the hue
// circle (x is a hue / 360); 0.5 for an empty list.
double evalHueCurve(const CurvePoints& points, double x);

}  // namespace tandrel
