/*
 * Samples colour functions on a fixed grid to make LUTs, which are returned as tables, .cube text
 * or image bytes. Graph transforms and the legacy settings go through the same bakeGrid, so both
 * get the same layout and the same handling of values that are not finite.
 */
#include "color/lut_bake.h"

#include <cmath>
#include <string>

#include "color/color_adjustments.h"
#include "core/logging.h"

namespace tandrel {

namespace {

template <class Fn>
Lut3D bakeGrid(Fn&& transform) {
  constexpr int n = kBakedLutSize;
  Lut3D lut;
  lut.size = n;
  lut.data.resize(static_cast<size_t>(n) * n * n * 3);
  float* out = lut.data.data();
  int replaced = 0;
  // Each call writes the next float, so the loop nesting and the r, g, b call order together
  // produce the table layout. At red index 8 a NaN red is stored as 8/32 = 0.25.
  const auto store = [&](double value, double gridInput) {
    if (!std::isfinite(value)) {
      ++replaced;
      value = gridInput;
    }
    *out++ = static_cast<float>(value);
  };
  for (int b = 0; b < n; ++b) {
    const double inB = lutGridValue(b, n);
    for (int g = 0; g < n; ++g) {
      const double inG = lutGridValue(g, n);
      for (int r = 0; r < n; ++r) {
        const double inR = lutGridValue(r, n);
        const Rgb c = transform(Rgb{inR, inG, inB});
        store(c.r, inR);
        store(c.g, inG);
        store(c.b, inB);
      }
    }
  }
  if (replaced > 0) {
    logger("color").warning("LUT bake: " + std::to_string(replaced) +
                            " values were not finite and keep their grid input");
  }
  return lut;
}

}  // namespace

Lut3D bakeLut33(const ColorTransform& transform) { return bakeGrid(transform); }

std::string bakeLutCubeText(const ColorTransform& transform) {
  return bakeLut33(transform).toCube();
}

std::pair<std::vector<uint8_t>, int> bakeLutImageBytes(const ColorTransform& transform) {
  return {bakeLut33(transform).toRgbaBytes(), kBakedLutSize};
}

Lut3D bakeLegacyLut33(const ColorAdjustments& adjustments, const Lut3D* lut) {
  return bakeGrid([&](const Rgb& c) { return adjustments.apply(lut ? lut->lookup(c) : c); });
}

std::optional<Lut3D> legacyAdjustmentsLut(const ColorAdjustments& adjustments,
                                          std::optional<std::string_view> cubeText) {
  std::optional<Lut3D> parsed;
  if (cubeText) {
    try {
      parsed = Lut3D::parseCube(*cubeText);
    } catch (const CubeFormatError&) {
    }
  }
  // Neutral settings return the parsed table with its own size and domain, without resampling it
  // to 33 points. Text that failed to parse counts as none.
  if (adjustments.isNeutral()) return parsed;
  return bakeLegacyLut33(adjustments, parsed ? &*parsed : nullptr);
}

}  // namespace tandrel
