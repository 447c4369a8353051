/*
 * Turns a face track into keyframes for a moving mask window. Each sample inside the span yields
 * at most one key, made from its chosen face; the finished list is then put in output order and
 * smoothed as a whole.
 */
#include "fx/face_track_window_keys.h"

#include <algorithm>
#include <cmath>

#include "color/mask_edits.h"
#include "fx/face_track.h"

namespace tandrel {

namespace {

// The largest face scoring enough; the first of equal areas.
const FaceBox* largestTrackedFace(const FaceTrackSample& sample) {
  const FaceBox* best = nullptr;
  double bestArea = 0;
  for (const FaceBox& face : sample.faces) {
    // The negated comparison also skips a face whose score is NaN.
    if (!(face.score >= kTrackedFaceMinScore)) continue;
    const double area = face.w * face.h;
    // Testing best first lets a face of zero area be chosen when no other qualifies.
    if (!best || area > bestArea) {
      best = &face;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace

std::vector<WindowKeyframe> faceTrackWindowKeys(const FaceTrackData& track, int64_t startMs,
                                                int64_t endMs, const TimedReframeMapper& mapPoint,
                                                const std::function<int64_t(int64_t)>& mapTime) {
  std::vector<WindowKeyframe> keys;
  keys.reserve(track.samples.size());
  for (const FaceTrackSample& sample : track.samples) {
    if (sample.tMs < startMs || sample.tMs > endMs) continue;
    const FaceBox* face = largestTrackedFace(sample);
    if (!face) continue;
    const CanvasFraction a = mapPoint(sample.tMs, face->x, face->y);
    const CanvasFraction b = mapPoint(sample.tMs, face->x + face->w, face->y + face->h);
    WindowKeyframe key;
    key.t = mapTime(sample.tMs);
    key.x = std::clamp((a.x + b.x) / 2, 0.0, 1.0);
    key.y = std::clamp((a.y + b.y) / 2, 0.0, 1.0);
    // abs keeps the side positive if mapPoint returns the corners swapped. Corners at 0.4 and 0.6
    // give 0.2 × 1.8 = 0.36.
    key.w = std::clamp(std::abs(b.x - a.x) * kTrackedWindowScale, 0.02, 2.0);
    key.h = std::clamp(std::abs(b.y - a.y) * kTrackedWindowScale, 0.02, 2.0);
    keys.push_back(key);
  }
  // mapTime may change the order of the samples; keys landing on the same time stay in sample
  // order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const WindowKeyframe& p, const WindowKeyframe& q) { return p.t < q.t; });
  return smoothWindowKeyframes(keys);
}

}  // namespace tandrel
