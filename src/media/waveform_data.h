#pragma once

#include <cstdint>
#include <vector>

namespace tandrel {

// A source's peak envelope: `peaksPerSecond` peaks, each byte being
// round(sqrt(peak / 32767) × 255) of the loudest 16-bit sample of its
// stretch.
struct WaveformData {
  int peaksPerSecond = 50;
  std::vector<uint8_t> peaks{};

  bool operator==(const WaveformData&) const = default;
};

}  // namespace tandrel
