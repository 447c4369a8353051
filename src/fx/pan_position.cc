/*
 * Cuts a reframe's pan path and split layout down to a span of the source, with times counted from
 * the span's start. panKeysBetween does the cutting; the reversed path and both split panels are
 * built on its result.
 */
#include "fx/pan_position.h"

#include <algorithm>

#include "fx/pan_keys.h"

namespace tandrel {
double panPositionAt(const ReframeSettings& reframe, int64_t sourceMs) {
  if (reframe.keyframes.empty()) return 0.5;
  return std::clamp(sampleCropKeyframes(reframe.keyframes, sourceMs), 0.0, 1.0);
}

std::vector<CropKeyframe> panKeysBetween(const ReframeSettings& reframe, int64_t startMs,
                                         int64_t endMs) {
  if (reframe.keyframes.empty()) return {{0, 0.5}};
  // The ends get sampled keys, so the loop takes only keys strictly inside and no time appears
  // twice. Keys 0.2 at 0 and 0.6 at 2000, cut to 500 to 1500, become 0.3 at 0 and 0.5 at 1000.
  std::vector<CropKeyframe> keys = {{0, panPositionAt(reframe, startMs)}};
  for (const CropKeyframe& key : reframe.keyframes)
    if (key.time > startMs && key.time < endMs) keys.push_back({key.time - startMs, key.x});
  if (startMs < endMs) keys.push_back({endMs - startMs, panPositionAt(reframe, endMs)});
  const double first = keys.front().x;
  // A path that never moves needs just its first key.
  if (std::all_of(keys.begin(), keys.end(), [first](const auto& k) { return k.x == first; }))
    keys.resize(1);
  return keys;
}

std::vector<CropKeyframe> reversedPanKeys(const ReframeSettings& reframe, int64_t startMs,
                                          int64_t endMs) {
  auto keys = panKeysBetween(reframe, startMs, endMs);
  // Mirroring the times reverses their order, so the list is reversed to stay ascending: in a 1000
  // ms span, times 0, 300, 1000 become 0, 700, 1000.
  std::reverse(keys.begin(), keys.end());
  for (CropKeyframe& key : keys) key.time = endMs - startMs - key.time;
  return keys;
}

std::optional<SplitScreenLayout> splitScreenPlanBetween(const ReframeSettings& reframe,
                                                        int64_t startMs, int64_t endMs) {
  if (!reframe.split || reframe.mode != ReframeMode::autoFaceMulti) return std::nullopt;
  std::vector<std::pair<int64_t, int64_t>> ranges;
  // A range of 200 to 900 in a span of 500 to 1500 becomes 0 to 400; one that ends at 500 is
  // dropped.
  for (const auto& [a, b] : reframe.split->ranges)
    if (b > startMs && a < endMs)
      ranges.emplace_back(std::max(a, startMs) - startMs, std::min(b, endMs) - startMs);
  if (ranges.empty()) return std::nullopt;
  // panKeysBetween takes reframe settings, so each panel's path is wrapped in temporary ones; an
  // empty path becomes a single centred key.
  const auto panel = [&](const SplitPanel& p) {
    ReframeSettings temporary;
    temporary.mode = ReframeMode::autoFaceMulti;
    temporary.keyframes = p.keyframes;
    return SplitPanel{p.height, p.y,
                      SharedList<CropKeyframe>(panKeysBetween(temporary, startMs, endMs))};
  };
  return SplitScreenLayout{SharedList<std::pair<int64_t, int64_t>>(std::move(ranges)),
                           panel(reframe.split->top), panel(reframe.split->bottom)};
}

}  // namespace tandrel
