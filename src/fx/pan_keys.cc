/*
 * Evaluates crop paths and split ranges at a given time. cropRectAt takes its horizontal centre
 * from sampleCropKeyframes and turns it, with the panel's height and position, into a source
 * rectangle.
 */
#include "fx/pan_keys.h"

#include <algorithm>

#include "timeline/reframe_settings.h"

namespace tandrel {

double sampleCropKeyframes(const SharedList<CropKeyframe>& keys, int64_t t) {
  if (keys.empty()) return 0.5;
  // From here on t is later than the first key, so next has a predecessor.
  if (t <= keys.front().time) return keys.front().x;
  // The first key after the first whose time is not before t.
  const auto next =
      std::lower_bound(std::next(keys.begin()), keys.end(), t,
                       [](const CropKeyframe& k, int64_t time) { return k.time < time; });
  if (next == keys.end()) return keys.back().x;
  const CropKeyframe& b = *next;
  const CropKeyframe& a = *std::prev(next);
  if (b.time - a.time < 1) return b.x;
  // Keys 0.2 at 1000 and 0.6 at 3000 give f = 0.25 and 0.3 at time 1500.
  const double f = double(t - a.time) / double(b.time - a.time);
  return a.x + (b.x - a.x) * f;
}

SourceRect cropRectAt(const SplitPanel& panel, int64_t t, double panelAspect, double sourceAspect) {
  const double h = std::clamp(panel.height, 0.0, 1.0);
  const double w = std::min(panelAspect * h / sourceAspect, 1.0);
  const double cx = std::clamp(sampleCropKeyframes(panel.keyframes, t), 0.0, 1.0);
  const double cy = std::clamp(panel.y, 0.0, 1.0);
  // cx shares out the spare width: with w 0.4, a centre of 0.5 gives left 0.3, and 1 puts the crop
  // against the right edge.
  const double left = (1 - w) * cx;
  const double top = (1 - h) * cy;
  return {left, top, left + w, top + h};
}

bool isSplitAt(const SplitScreenLayout& layout, int64_t t) {
  return std::any_of(layout.ranges.begin(), layout.ranges.end(),
                     [t](const auto& range) { return range.first <= t && t < range.second; });
}

}  // namespace tandrel
