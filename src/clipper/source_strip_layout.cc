/*
 * Works out what the source strip shows: the tick distance, the tick times and the marks of the
 * segments in view. stripTickStep picks a step from the visible span and the pixel width, and its
 * stepMs suits stripTickTimes, which lists the times. stripSegmentMarks places segments through
 * stripX, the same time-to-pixel mapping. No state is kept between calls.
 */
#include "clipper/source_strip_layout.h"

#include <algorithm>
#include <array>

namespace tandrel {

namespace {

// Must stay ascending, since stripTickStep takes the first step that is wide enough.
constexpr std::array<int64_t, 16> kStripTickSteps{100,    250,    500,     1000,   2000,   5000,
                                                  10000,  15000,  30000,   60000,  120000, 300000,
                                                  600000, 900000, 1800000, 3600000};

}  // namespace

StripTickStep stripTickStep(int64_t spanMs, double width) {
  // At least 1, so an empty span does not divide by zero.
  const double span = double(std::max<int64_t>(spanMs, 1));
  for (const int64_t step : kStripTickSteps) {
    // For a span of 60000 ms over 1000 px, 2000 ms gives 33 px and 5000 ms gives 83 px, so 5000 is
    // chosen.
    if (double(step) / span * width >= kStripMinTickSpacing) return {step, step < 1000};
  }
  return {kStripTickSteps.back(), false};
}

std::vector<int64_t> stripTickTimes(int64_t viewStartMs, int64_t spanMs, int64_t stepMs) {
  std::vector<int64_t> times;
  // A step of 0 would divide by zero below, and a negative one would never reach the end of the
  // loop.
  if (stepMs <= 0) return times;
  // Floor division: a view start below 0 still starts on a multiple.
  int64_t t = viewStartMs / stepMs * stepMs;
  // Integer division rounds toward zero: -1500 with step 1000 gives -1000, which is moved back to
  // -2000.
  if (t > viewStartMs) t -= stepMs;
  for (; t <= viewStartMs + spanMs; t += stepMs) times.push_back(t);
  return times;
}

std::vector<StripSegmentMark> stripSegmentMarks(const std::vector<ReelSegment>& segments,
                                                const std::optional<std::string>& selectedId,
                                                int64_t viewStartMs, int64_t spanMs, double width,
                                                const std::string& hookWord,
                                                const std::string& clipWord) {
  std::vector<StripSegmentMark> marks;
  int clips = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ReelSegment& segment = segments[i];
    const bool hook = segment.isHook();
    if (!hook) ++clips;
    const double x0 = stripX(segment.startMs, viewStartMs, spanMs, width);
    const double x1 = stripX(segment.endMs, viewStartMs, spanMs, width);
    // A segment that just touches an edge is kept. x0 and x1 are not clamped, so a mark may reach
    // past either side; labelX alone is held inside the left edge, so x0 = -40 gives 3.
    if (x1 < 0 || x0 > width) continue;
    StripSegmentMark mark;
    mark.index = i;
    mark.x0 = x0;
    mark.x1 = x1;
    mark.hook = hook;
    mark.selected = selectedId && *selectedId == segment.id;
    mark.label = hook ? hookWord : clipWord + " " + std::to_string(clips);
    mark.labelX = std::max(x0, 0.0) + 3;
    marks.push_back(std::move(mark));
  }
  return marks;
}

}  // namespace tandrel
