/*
 * Samples a crop path at one time by finding the two keys around it with a binary search, which
 * relies on the keys being sorted.
 */
#include "render/pan_keys.h"

#include <algorithm>

#include "timeline/reframe_settings.h"

namespace tandrel {

double sampleCropKeyframes(const SharedList<CropKeyframe>& keys, int64_t t) {
  if (keys.empty()) return 0.5;
  if (t <= keys.front().time) return keys.front().x;
  if (t >= keys.back().time) return keys.back().x;
  // The returns above leave t strictly between the end keys, so both neighbours exist.
  const auto after =
      std::upper_bound(keys.begin(), keys.end(), t,
                       [](int64_t time, const CropKeyframe& k) { return time < k.time; });
  const CropKeyframe& b = *after;
  const CropKeyframe& a = *std::prev(after);
  if (b.time == a.time) return b.x;
  const double f = double(t - a.time) / double(b.time - a.time);
  return a.x + (b.x - a.x) * f;
}

}  // namespace tandrel
