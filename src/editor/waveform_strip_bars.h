#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/waveform_data.h"

namespace tandrel {

// The sound of one clip tile as bars: bar i stands at x = 2i and shows the
// loudest peak of the source over its two pixels, 0..1.
struct WaveformStripBars {
  static constexpr double kBarStep = 2;
  static constexpr double kBarWidth = 1.5;

  std::shared_ptr<const WaveformData> waveform;
  int64_t sourceOffsetMs = 0;  // source time at the tile's left edge
  double msPerPixel = 1;

  // The bars for x = 0, 2, 4, ... while x < width.
  std::vector<double> bars(double width) const { return bars(0, barCount(width)); }
  // Bars first .. first + count - 1.
  std::vector<double> bars(int first, int count) const;
  static int barCount(double width);
  // The bars of a tile `width` wide that meet the columns [x0, x1): the
  // first index and one past the last.
  static std::pair<int, int> barsMeeting(double width, double x0, double x1);
};

}  // namespace tandrel
