#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/grade_pass.h"
#include "color/lut3d.h"

namespace tandrel {

struct ColorAdjustments;

// Grid points per channel of every baked LUT.
inline constexpr int kBakedLutSize = 33;

// The transform sampled on the 33³ grid (inputs i/32, blue outermost, red
// innermost), unclamped. A channel that comes out NaN or infinite stores its
// grid input instead (one warning per bake), so the LUT stays usable.
Lut3D bakeLut33(const ColorTransform& transform);
// bakeLut33 written as .cube text: what the render's LUT working files hold.
std::string bakeLutCubeText(const ColorTransform& transform);
// bakeLut33 as RGBA image bytes (1089 × 33 pixels) and the size 33.
std::pair<std::vector<uint8_t>, int> bakeLutImageBytes(const ColorTransform& transform);

// The legacy colour settings on the 33³ grid, after the legacy LUT when
// there is one.
Lut3D bakeLegacyLut33(const ColorAdjustments& adjustments, const Lut3D* lut);
// The LUT standing for the legacy settings and the reel's .cube text: the
// parsed text alone when the settings are neutral (none without a usable
// text), else bakeLegacyLut33.
std::optional<Lut3D> legacyAdjustmentsLut(const ColorAdjustments& adjustments,
                                          std::optional<std::string_view> cubeText);

}  // namespace tandrel
