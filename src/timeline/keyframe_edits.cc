/*
 * Produces edited copies of keyframe lists and clips, leaving its inputs unchanged. The keyframe
 * functions build a new list, and both retimeClipEdges overloads share retimedSpan for the
 * timeline span before adjusting their own source position.
 */
#include "timeline/keyframe_edits.h"

#include <algorithm>
#include <cstdlib>

#include "timeline/overlay_items.h"
#include "timeline/time_math.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

constexpr int64_t kMinClipMs = 200;
constexpr int64_t kSameKeyMs = 40;

template <class Clip>
Clip retimedSpan(const Clip& clip, int64_t startDelta, int64_t endDelta) {
  Clip result = clip;
  result.start = std::max<int64_t>(0, clip.start + startDelta);
  // Moving the start later shortens the clip: start 1000 and length 3000 with deltas 500 and 0
  // become 1500 and 2500.
  result.duration = std::max(kMinClipMs, clip.duration + endDelta - startDelta);
  return result;
}

}  // namespace

KeyframeList offsetKeyframes(const KeyframeList& keyframes, int64_t offsetMs) {
  std::vector<Keyframe> keys = keyframes.toVector();
  for (Keyframe& key : keys) key.time -= offsetMs;
  return KeyframeList(std::move(keys));
}

KeyframeList insertKeyframe(const KeyframeList& keyframes, Keyframe key) {
  std::vector<Keyframe> keys;
  const Easing* shaped = nullptr;
  for (const Keyframe& k : keyframes) {
    // Exactly 40 ms away still counts as the same key: a new key at 1000 replaces one at 1040 and
    // keeps one at 1041.
    if (std::llabs(k.time - key.time) > kSameKeyMs) {
      keys.push_back(k);
    } else if (!k.easing.isLinearEquivalent()) {
      shaped = &k.easing;
    }
  }
  // Keeps a span's curve when its key is merely set again with new values.
  if (key.easing.isLinearEquivalent() && shaped) key.easing = *shaped;
  keys.push_back(key);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  return KeyframeList(std::move(keys));
}

VideoClip retimeClipEdges(const VideoClip& clip, int64_t startDelta, int64_t endDelta) {
  VideoClip result = retimedSpan(clip, startDelta, endDelta);
  // Equal deltas move the whole clip, so it keeps showing the same source. Otherwise, at speed 2,
  // a start delta of 500 advances sourceIn by 1000.
  if (startDelta != endDelta) {
    result.sourceIn =
        std::max<int64_t>(0, clip.sourceIn + roundMs(double(startDelta) * clip.speed));
  }
  return result;
}

AudioClip retimeClipEdges(const AudioClip& clip, int64_t startDelta, int64_t endDelta) {
  AudioClip result = retimedSpan(clip, startDelta, endDelta);
  if (startDelta != endDelta)
    result.sourceOffset = std::max<int64_t>(0, clip.sourceOffset + startDelta);
  return result;
}

}  // namespace tandrel
