/*
 * Samples a 3D colour table and lays it out as an image of tiles. A lookup turns each channel into
 * a cell index and a fraction, then blends four corners of that cell. The table is stored with red
 * fastest, then green, then blue, and the offsets in both methods depend on that order.
 */
#include "color/lut3d.h"

#include <algorithm>
#include <cmath>

#include "color/color_math.h"

namespace tandrel {

namespace {

// Scaled grid position of one channel: cell index 0..n-2 and the fraction
// inside it (an input at the top gives index n-2 and fraction 1).
struct Axis {
  int index = 0;
  double fraction = 0;
};

Axis axisOf(double v, double low, double high, int n) {
  double unit = low == 0 && high == 1 ? v : (v - low) / (high - low);
  // NaN is replaced before the cast below, because converting it to int is undefined.
  unit = std::isnan(unit) ? 0 : clamp01(unit);
  const double scaled = unit * (n - 1);
  // Capping at n - 2 keeps the upper corner inside the table. With n = 33 an input of 1 scales to
  // 32 and becomes index 31, fraction 1.
  const int index = std::min(static_cast<int>(scaled), n - 2);
  return {index, scaled - index};
}

uint8_t toByte(float v) {
  const double unit = std::isnan(v) ? 0 : clamp01(v);
  return static_cast<uint8_t>(std::round(unit * 255));
}

}  // namespace

bool Lut3D::hasDefaultDomain() const {
  return domainMin == std::array<double, 3>{0, 0, 0} && domainMax == std::array<double, 3>{1, 1, 1};
}

Rgb Lut3D::lookup(const Rgb& c) const {
  const int n = size;
  const Axis ar = axisOf(c.r, domainMin[0], domainMax[0], n);
  const Axis ag = axisOf(c.g, domainMin[1], domainMax[1], n);
  const Axis ab = axisOf(c.b, domainMin[2], domainMax[2], n);
  const double fr = ar.fraction;
  const double fg = ag.fraction;
  const double fb = ab.fraction;
  const size_t base = 3 * (static_cast<size_t>(ar.index) + static_cast<size_t>(n) * ag.index +
                           static_cast<size_t>(n) * n * ab.index);
  const size_t stepR = 3;
  const size_t stepG = 3 * static_cast<size_t>(n);
  const size_t stepB = 3 * static_cast<size_t>(n) * n;
  const float* c000 = data.data() + base;
  const auto corner = [&](int x, int y, int z) { return c000 + x * stepR + y * stepG + z * stepB; };

  // Four corners and their weights, by the tetrahedron that holds the point.
  const float* p1 = nullptr;
  const float* p2 = nullptr;
  double w0 = 0, w1 = 0, w2 = 0, w3 = 0;
  // The fractions sorted from high to low give the path from corner 000 to 111, and the weights
  // are the differences between them, summing to 1. Fractions 0.6, 0.5, 0.2 give weights 0.4, 0.1,
  // 0.3, 0.2. When all three are equal, only corners 000 and 111 carry weight.
  if (fr > fg && fg > fb) {
    w0 = 1 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
    p1 = corner(1, 0, 0), p2 = corner(1, 1, 0);
  } else if (fr > fg && fr > fb) {
    w0 = 1 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
    p1 = corner(1, 0, 0), p2 = corner(1, 0, 1);
  } else if (fr > fg) {
    w0 = 1 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
    p1 = corner(0, 0, 1), p2 = corner(1, 0, 1);
  } else if (fb > fg) {
    w0 = 1 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
    p1 = corner(0, 0, 1), p2 = corner(0, 1, 1);
  } else if (fr >= fb) {
    w0 = 1 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
    p1 = corner(0, 1, 0), p2 = corner(1, 1, 0);
  } else {
    w0 = 1 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
    p1 = corner(0, 1, 0), p2 = corner(0, 1, 1);
  }
  const float* p3 = corner(1, 1, 1);
  const auto mix = [&](int ch) { return w0 * c000[ch] + w1 * p1[ch] + w2 * p2[ch] + w3 * p3[ch]; };
  return {mix(0), mix(1), mix(2)};
}

std::vector<uint8_t> Lut3D::toRgbaBytes() const {
  const size_t n = static_cast<size_t>(size);
  std::vector<uint8_t> bytes(n * n * n * 4);
  for (size_t b = 0; b < n; ++b) {
    for (size_t g = 0; g < n; ++g) {
      for (size_t r = 0; r < n; ++r) {
        const float* entry = data.data() + 3 * (r + n * g + n * n * b);
        // Green and blue swap roles here: the image row is green and blue selects the tile. With n
        // = 33, entry (2, 1, 3) lands at column 2 + 33 * 3 = 101 of row 1.
        uint8_t* pixel = bytes.data() + 4 * (r + n * b + n * n * g);
        pixel[0] = toByte(entry[0]);
        pixel[1] = toByte(entry[1]);
        pixel[2] = toByte(entry[2]);
        pixel[3] = 255;
      }
    }
  }
  return bytes;
}

}  // namespace tandrel
