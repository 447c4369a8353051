#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timeline/reel_segment.h"

namespace tandrel {

// The choices behind the clipping screen's source strip, kept apart from
// its drawing. The strip shows viewStartMs .. viewStartMs + spanMs across
// width pixels: x(t) = (t - viewStart) / span * width.

// Band limits of the strip (pixels from its top).
inline constexpr double kStripBandTop = 18;
inline constexpr double kStripFilmBottom = 70;
inline constexpr double kStripWaveTop = 74;
// Ticks at least this far apart.
inline constexpr double kStripMinTickSpacing = 80;

struct StripTickStep {
  int64_t stepMs = 0;
  // Labels carry milliseconds (steps under a second).
  bool withMs = false;
  bool operator==(const StripTickStep&) const = default;
};

// The first of the fixed steps (100 ms .. 1 h) whose spacing is at least
// 80 px; an hour when none is.
StripTickStep stripTickStep(int64_t spanMs, double width);

// Tick times: from the largest multiple of the step not above viewStart
// while not above viewStart + span.
std::vector<int64_t> stripTickTimes(int64_t viewStartMs, int64_t spanMs, int64_t stepMs);

inline double stripX(int64_t timeMs, int64_t viewStartMs, int64_t spanMs, double width) {
  return double(timeMs - viewStartMs) / double(spanMs > 0 ? spanMs : 1) * width;
}

// One segment the strip draws.
struct StripSegmentMark {
  std::size_t index = 0;  // in the given list
  double x0 = 0;
  double x1 = 0;
  bool hook = false;
  bool selected = false;
  // The hook word, or the clip word, a blank and the clip's number.
  std::string label;
  double labelX = 0;
  bool operator==(const StripSegmentMark&) const = default;
};

// The segments in view, in the given order. Clips are numbered from 1 by
// their place among all the given clips, so clips outside the view still
// count; a label sits 3 px right of the segment's start, or of the strip's
// left edge when the segment starts left of it.
std::vector<StripSegmentMark> stripSegmentMarks(const std::vector<ReelSegment>& segments,
                                                const std::optional<std::string>& selectedId,
                                                int64_t viewStartMs, int64_t spanMs, double width,
                                                const std::string& hookWord,
                                                const std::string& clipWord);

}  // namespace tandrel
