/*
 * Counts the pixels of all frames into one histogram per channel, then reads a black and a white
 * point off the running totals and adjusts pairs that lie too far apart or too close together.
 */
#include "color/auto_levels.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

std::array<double, 6> autoLevelsFromFrames(const std::vector<std::vector<uint8_t>>& frames) {
  std::array<std::array<int64_t, 256>, 3> histograms{};
  int64_t n = 0;
  for (const auto& frame : frames) {
    // Bytes are taken as packed triples; one or two left over at the end of a frame are ignored.
    for (std::size_t o = 0; o + 2 < frame.size(); o += 3) {
      for (int k = 0; k < 3; ++k) ++histograms[k][frame[o + k]];
      ++n;
    }
  }
  if (n == 0) return {0, 1, 0, 1, 0, 1};
  std::array<double, 6> levels{};
  for (int k = 0; k < 3; ++k) {
    // With 1000 pixels, black is the first bin where the running total reaches 5, and white the
    // first where it reaches 995.
    const auto firstReaching = [&](double share) {
      const double target = static_cast<double>(n) * share;
      int64_t total = 0;
      for (int bin = 0; bin < 256; ++bin) {
        total += histograms[k][bin];
        if (static_cast<double>(total) >= target) return bin;
      }
      return 255;
    };
    int black = firstReaching(0.005);
    int white = firstReaching(0.995);
    if (white - black > 245) {
      black = 0;
      white = 255;
    }
    if (white - black < 85) {
      // Points 100 and 120 have their middle at 110, so black becomes round(67.5) = 68 and white
      // 153. The limit of 170 keeps white at 255 or below.
      black = std::clamp(static_cast<int>(std::round((black + white) / 2.0 - 42.5)), 0, 170);
      white = black + 85;
    }
    levels[2 * static_cast<std::size_t>(k)] = black / 255.0;
    levels[2 * static_cast<std::size_t>(k) + 1] = white / 255.0;
  }
  return levels;
}

}  // namespace tandrel
