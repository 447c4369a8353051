/*
 * Turns keyframes and a playhead time into plain state for the keyframe buttons and the crop
 * slider. Both state builders bring the key times onto the timeline, sort them and share one
 * search for the previous and next key. The strip state then goes to toggleCropKeyframe, which
 * returns new settings, so it has to be computed from the same settings the toggle is given.
 */
#include "editor/keyframe_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fx/pan_position.h"

namespace tandrel {
namespace {

// The last time below playhead - 40 and the first above playhead + 40.
void neighbours(const std::vector<int64_t>& sortedTimes, int64_t playheadMs,
                std::optional<int64_t>& previous, std::optional<int64_t>& next) {
  // Ascending order makes the last hit of the first test the closest earlier key. With keys at
  // 900, 970 and 1100 and the playhead at 1000, 970 counts as the current key, so the result is
  // 900 and 1100.
  for (int64_t t : sortedTimes) {
    if (t < playheadMs - kKeyframeNearMs) previous = t;
    if (t > playheadMs + kKeyframeNearMs && !next) next = t;
  }
}

}  // namespace

KeyframeNavigatorState KeyframeNavigatorState::of(const KeyframeList& keys, int64_t itemStartMs,
                                                  int64_t itemEndMs, int64_t playheadMs) {
  KeyframeNavigatorState state;
  state.hasKeyframes = !keys.empty();
  std::vector<int64_t> times;
  times.reserve(keys.size());
  for (const Keyframe& k : keys) times.push_back(itemStartMs + k.time);
  std::sort(times.begin(), times.end());
  neighbours(times, playheadMs, state.previous, state.next);
  state.atKey = std::any_of(times.begin(), times.end(), [&](int64_t t) {
    return std::llabs(t - playheadMs) <= kKeyframeNearMs;
  });
  state.inRange = itemStartMs <= playheadMs && playheadMs <= itemEndMs;
  return state;
}

KeyframeStripState KeyframeStripState::of(const ReframeSettings& reframe,
                                          const KeyframeStripModel& model, int64_t playheadMs) {
  KeyframeStripState state;
  state.inRange = model.start <= playheadMs && playheadMs < model.end;
  // Without a mapping the timeline time is taken as the source time.
  state.sourceMs = model.timelineToSource ? model.timelineToSource(playheadMs) : playheadMs;
  std::vector<int64_t> times;
  for (const CropKeyframe& k : reframe.keyframes) {
    // Both ends are kept, so a key exactly at sourceOut still counts.
    if (k.time < model.sourceIn || k.time > model.sourceOut) continue;
    times.push_back(model.sourceToTimeline ? model.sourceToTimeline(k.time) : k.time);
  }
  std::sort(times.begin(), times.end());
  state.count = times.size();
  neighbours(times, playheadMs, state.previous, state.next);
  // The lookup uses source time, the same value toggleCropKeyframe passes on to remove the key.
  state.atKey = state.inRange && reframe.keyframeIndexNear(state.sourceMs) >= 0;
  state.x = panPositionAt(reframe, state.inRange ? state.sourceMs : model.sourceIn);
  return state;
}

ReframeSettings toggleCropKeyframe(const ReframeSettings& reframe,
                                   const KeyframeStripState& state) {
  if (state.atKey) return removeCropKeyframeNear(reframe, state.sourceMs);
  // Pinning the value the path already has here keeps the crop from jumping at this moment.
  return reframe.setKeyframe(state.sourceMs, panPositionAt(reframe, state.sourceMs));
}

int durationSliderDivisions(double minSeconds, double maxSeconds, double stepSeconds) {
  // Written as a negation so that a NaN step also gives 1.
  if (!(stepSeconds > 0)) return 1;
  return std::max(1, int(std::lround((maxSeconds - minSeconds) / stepSeconds)));
}

}  // namespace tandrel
