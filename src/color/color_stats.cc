/*
 * Measures pictures in CIELAB and builds a photo match from two such measurements.
 * derivePhotoMatch first renders the sampled frames through their pre-grade and the optional LUT
 * with mapRgbBytes, then measures them as one population and the photo as another. Each
 * measurement gathers sums, squares and a lightness histogram in one pass, and takes means,
 * spreads and quantiles from these afterwards.
 */
#include "color/color_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "color/color_adjustments.h"
#include "color/color_math.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"

namespace tandrel {
namespace {

constexpr int kLightnessBins = 1000;
constexpr std::size_t kSampledPixels = 40000;
constexpr std::array<double, 9> kQuantileFractions{0.01, 0.05, 0.15, 0.3, 0.5,
                                                   0.7,  0.85, 0.95, 0.99};

uint8_t toByte(double v) {
  // The negated test also sends NaN to 0; converting a NaN to an integer would be undefined.
  if (!(v > 0)) return 0;
  const double r = std::round(v * 255);
  return r >= 255 ? 255 : static_cast<uint8_t>(r);
}

}  // namespace

ColorStats computeColorStats(const std::vector<std::span<const uint8_t>>& buffers) {
  std::array<int64_t, kLightnessBins> bins{};
  std::array<double, 3> sums{};
  std::array<double, 3> squares{};
  int64_t n = 0;
  for (const auto& bytes : buffers) {
    const std::size_t pixels = bytes.size() / 3;
    // Rounding the step up caps the samples at 40000 per buffer: 100000 pixels give step 3 and
    // 33334 samples. Larger buffers therefore don't outweigh others by their full pixel count.
    const std::size_t step =
        std::max<std::size_t>(1, (pixels + kSampledPixels - 1) / kSampledPixels);
    for (std::size_t i = 0; i < pixels; i += step) {
      const uint8_t* p = bytes.data() + 3 * i;
      const Lab lab = srgbToLab({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0});
      const double values[3] = {lab.l, lab.a, lab.b};
      for (int k = 0; k < 3; ++k) {
        sums[k] += values[k];
        squares[k] += values[k] * values[k];
      }
      // L = 100 falls on bin 1000, one past the end, and rounding can push black just below 0; the
      // clamp brings both back into the array.
      const double bin = std::floor(lab.l / 100 * kLightnessBins);
      ++bins[static_cast<std::size_t>(std::clamp(bin, 0.0, kLightnessBins - 1.0))];
      ++n;
    }
  }
  if (n == 0) throw std::invalid_argument("No pixels");

  ColorStats stats;
  const auto count = static_cast<double>(n);
  for (int k = 0; k < 3; ++k) {
    stats.means[k] = sums[k] / count;
    // For a picture of one flat colour, rounding can leave the variance slightly negative, and its
    // root would be NaN.
    stats.spreads[k] =
        std::sqrt(std::max(0.0, squares[k] / count - stats.means[k] * stats.means[k]));
  }
  // One walk over the bins for all fractions: m and the count e of samples
  // before bin m carry over from one fraction to the next.
  std::size_t m = 0;
  double e = 0;
  for (std::size_t q = 0; q < kQuantileFractions.size(); ++q) {
    const double target = kQuantileFractions[q] * count;
    while (m < kLightnessBins - 1 && e + static_cast<double>(bins[m]) < target) {
      e += static_cast<double>(bins[m]);
      ++m;
    }
    const double inBin = static_cast<double>(bins[m]);
    // Samples are taken as spread evenly across their bin. If all 100 samples sit in bin 500, the
    // median has target 50 and e = 0, so u = 0.5 and L = 50.05.
    const double u = inBin == 0 ? 0.5 : std::clamp((target - e) / inBin, 0.0, 1.0);
    stats.quantiles[q] = (static_cast<double>(m) + u) / kLightnessBins * 100;
  }
  return stats;
}

std::vector<uint8_t> mapRgbBytes(std::span<const uint8_t> bytes, const ColorTransform& transform) {
  const std::size_t pixels = bytes.size() / 3;
  // Bytes after the last whole pixel are dropped, so the output can be up to two bytes shorter
  // than the input.
  std::vector<uint8_t> out(pixels * 3);
  for (std::size_t i = 0; i < pixels * 3; i += 3) {
    const Rgb c = transform({bytes[i] / 255.0, bytes[i + 1] / 255.0, bytes[i + 2] / 255.0});
    out[i] = toByte(c.r);
    out[i + 1] = toByte(c.g);
    out[i + 2] = toByte(c.b);
  }
  return out;
}

PhotoMatch derivePhotoMatch(const PhotoMatchInput& input) {
  std::shared_ptr<const Lut3D> lut;
  // Default adjustments are passed so that the cube text alone shapes the result. Without a result
  // lut stays null, and clipPreGrade is handed that null.
  if (auto parsed = legacyAdjustmentsLut(ColorAdjustments{}, input.cubeText)) {
    lut = std::make_shared<const Lut3D>(std::move(*parsed));
  }
  std::vector<std::vector<uint8_t>> mapped;
  mapped.reserve(input.samples.size());
  for (const auto& sample : input.samples) {
    mapped.push_back(mapRgbBytes(sample.bytes, [&](const Rgb& c) {
      return clipPreGrade(c, sample.matrix, sample.shadows, sample.highlights, lut.get());
    }));
  }
  PhotoMatch match;
  match.photo = input.photoPath;
  // The spans point into mapped, which must stay alive and unchanged during the call. With no
  // samples, or none holding a whole pixel, this throws before the photo is measured.
  match.source = computeColorStats({mapped.begin(), mapped.end()});
  match.target = computeColorStats({std::span<const uint8_t>(input.photo)});
  match.strength = 1;
  return match;
}

}  // namespace tandrel
