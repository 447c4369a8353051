#pragma once

#include <array>
#include <optional>

#include "color/rgb.h"

namespace tandrel {

struct Lut3D;

// A clip's basic adjustments as a 4 × 5 colour matrix: rows red, green, blue
// and alpha out; columns red, green, blue and alpha in, then an offset in
// 8-bit units (0..255). Index 5 × row + column.
using ClipColorMatrix = std::array<double, 20>;

// A channel through the shadows (acting most near 0.25) and highlights
// (near 0.75) lift; 0 and 1 stay, the result is clamped to 0..1.
double shadowHighlightCurve(double v, double shadows, double highlights);

// What the preview does to a clip's pixel before its grade: the colour
// matrix (clamped to 0..1), the shadows/highlights curve when either is set,
// then the LUT.
Rgb clipPreGrade(const Rgb& c, const std::optional<ClipColorMatrix>& matrix, double shadows,
                 double highlights, const Lut3D* lut);

}  // namespace tandrel
