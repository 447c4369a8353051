/*
 * Turns a stretch of waveform into bar values. Each value depends only on the bar's index, so
 * painting part of a tile gives the same bars as painting all of it.
 */
#include "editor/waveform_strip_bars.h"

#include <algorithm>
#include <cmath>

#include "timeline/time_math.h"

namespace tandrel {

std::vector<double> WaveformStripBars::bars(int first, int count) const {
  std::vector<double> values;
  values.reserve(std::max(count, 0));
  for (int i = first; i < first + count; ++i) {
    const double x = kBarStep * i;
    // At 10 ms per pixel bar 3 reads 60 to 80 ms past the offset, and bar 4 starts at 80.
    const int64_t from = roundMs(x * msPerPixel);
    const int64_t to = roundMs((x + kBarStep) * msPerPixel);
    values.push_back(waveform ? waveform->peakBetween(sourceOffsetMs + from, sourceOffsetMs + to)
                              : 0.0);
  }
  return values;
}

int WaveformStripBars::barCount(double width) {
  return width > 0 ? static_cast<int>(std::ceil(width / kBarStep)) : 0;
}

// Touching edges do not meet: x0 = 3.5 gives first = 2, because bar 1 ends there.
std::pair<int, int> WaveformStripBars::barsMeeting(double width, double x0, double x1) {
  const int count = barCount(width);
  // Bar i covers [2i, 2i + 1.5).
  const int first =
      std::clamp(static_cast<int>(std::floor((x0 - kBarWidth) / kBarStep)) + 1, 0, count);
  const int last = std::clamp(static_cast<int>(std::ceil(x1 / kBarStep)), first, count);
  return {first, last};
}

}  // namespace tandrel
