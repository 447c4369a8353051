#pragma once

#include <vector>

namespace tandrel {

// A 3D colour lookup table of size n: n³ RGB entries, red index fastest, then
// green, then blue; entry (r, g, b) starts at float 3·(r + n·g + n²·b).
struct Lut3D {
  int size = 0;
  std::vector<float> data;

  bool operator==(const Lut3D&) const = default;
};

}  // namespace tandrel
