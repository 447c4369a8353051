#pragma once

#include <cstdint>

#include "timeline/keyframe.h"

namespace tandrel {

struct VideoClip;
struct AudioClip;

// The keys in the same order with the offset taken off every time (times may
// become negative).
KeyframeList offsetKeyframes(const KeyframeList& keyframes, int64_t offsetMs);

// The keys more than 40 ms from the new key, plus the new key, by time. A
// plain (linear) new key takes the easing of the last shaped key it replaces.
KeyframeList insertKeyframe(const KeyframeList& keyframes, Keyframe key);

// A clip with its edges moved by the two deltas: start at least 0, length at
// least 200 ms; moving both edges alike keeps the source position, moving one
// moves the in point (video: by delta × speed) or the offset (audio).
VideoClip retimeClipEdges(const VideoClip& clip, int64_t startDelta, int64_t endDelta);
AudioClip retimeClipEdges(const AudioClip& clip, int64_t startDelta, int64_t endDelta);

}  // namespace tandrel
