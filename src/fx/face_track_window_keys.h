#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "color/node_mask.h"
#include "fx/reframe_mapper.h"

namespace tandrel {

struct FaceTrackData;

// Maps a normalised source point (origin top left) to the output frame at a
// source time, so a panning crop is followed sample by sample.
using TimedReframeMapper = std::function<CanvasFraction(int64_t sourceMs, double x, double y)>;

// Faces scoring at least this much count for a tracked window.
inline constexpr double kTrackedFaceMinScore = 0.6;
// A tracked window is this many times the face box.
inline constexpr double kTrackedWindowScale = 1.8;

// Window keyframes following the largest face of each sample in
// [startMs, endMs] (both ends in): faces scoring kTrackedFaceMinScore or
// more, the earlier on equal areas; the box's corners mapped by mapPoint at
// the sample's time, the centre clamped to 0..1, the sides scaled by
// kTrackedWindowScale and clamped to 0.02..2; times through mapTime. Sorted
// by time and smoothed once (smoothWindowKeyframes). Samples without such a
// face give nothing.
std::vector<WindowKeyframe> faceTrackWindowKeys(const FaceTrackData& track, int64_t startMs,
                                                int64_t endMs, const TimedReframeMapper& mapPoint,
                                                const std::function<int64_t(int64_t)>& mapTime);

}  // namespace tandrel
