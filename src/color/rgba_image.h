#pragma once

#include <cstdint>
#include <vector>

namespace tandrel {

// A decoded picture: straight (not premultiplied) RGBA8, rows top first
// without padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace tandrel
