#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "color/rgb.h"

namespace tandrel {

// A .cube text that does not describe a usable 3D LUT. Callers treat it as a
// missing LUT.
class CubeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A 3D colour lookup table of size n: n³ RGB entries, red index fastest, then
// green, then blue; entry (r, g, b) starts at float 3·(r + n·g + n²·b). The
// domain is the input range the grid spans, per channel (0..1 unless a file
// says otherwise).
struct Lut3D {
  static constexpr int kMinSize = 2;
  static constexpr int kMaxSize = 256;

  int size = 0;
  std::vector<float> data;
  std::array<double, 3> domainMin{0, 0, 0};
  std::array<double, 3> domainMax{1, 1, 1};

  // Tetrahedral interpolation; inputs are scaled by the domain and clamped to
  // it (a NaN input counts as the domain's low end), the result is not
  // clamped. Needs a size of at least 2 and 3·size³ floats.
  Rgb lookup(const Rgb& c) const;

  // Reads a .cube text: sizes 2..256, finite values only, DOMAIN_MIN and
  // DOMAIN_MAX honoured wherever they stand. Bytes that are not ASCII only
  // matter inside comments and titles. Throws CubeFormatError.
  static Lut3D parseCube(std::string_view text);
  // The .cube text; a value that is not finite is written as the grid
  // input of its channel, so no reader meets a NaN or an infinity. Values
  // read back bit for bit.
  std::string toCube() const;
  // An RGBA image size² pixels wide and size high: one size × size tile per
  // blue step, red across, green down; channels clamped to 0..1 (NaN as 0)
  // and rounded to 8 bits; alpha 255.
  std::vector<uint8_t> toRgbaBytes() const;

  bool hasDefaultDomain() const;
  bool operator==(const Lut3D&) const = default;
};

// The grid input of entry `index` (0..size-1) of a channel of a LUT of
// `size` points over 0..1.
inline double lutGridValue(int index, int size) { return static_cast<double>(index) / (size - 1); }

}  // namespace tandrel
