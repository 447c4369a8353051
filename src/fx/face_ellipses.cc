// Face ellipses for skin beautify: following up to three faces through the
// samples of a face track and turning each into simplified ellipse keys.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fx/face_track.h"

namespace tandrel {
namespace {

// Caps both the faces followed and the boxes taken from one sample. followerFor relies on the two
// limits being the same to find a free face.
constexpr size_t kMaxFollowedFaces = 3;
constexpr double kMinFaceScore = 0.6;
constexpr double kMinFaceSide = 0.01;
// Lower bound of the matching distance. It takes over when the wider of the two widths is below
// 0.1, so small faces can still move between samples.
constexpr double kMinFaceGate = 0.12;
constexpr double kFaceGateScale = 1.2;
constexpr double kRotatedSizeTolerance = 0.03;
// Largest error, in any of the four ellipse values, that dropping a key may cause.
constexpr double kEllipseKeyTolerance = 0.004;

// A face followed while a set is built.
struct FollowedFace {
  // Centre and width come from the latest box alone, and the next sample is matched against them.
  double cx = 0;
  double cy = 0;
  double width = 0;
  // Time of the latest box; the face unseen for longest is the one replaced when no slot is left.
  int64_t lastSeen = -1;
  // Not cleared when the slot passes to another face, so one track can hold different faces at
  // different times.
  FaceBoxesByTime boxes;
};

// The faces of a sample worth following: confident, not degenerate, the
// three largest by area (stable among equals).
std::vector<FaceBox> followedCandidates(const FaceTrackSample& sample) {
  std::vector<FaceBox> faces;
  for (const FaceBox& box : sample.faces) {
    if (box.score >= kMinFaceScore && box.w > kMinFaceSide && box.h > kMinFaceSide) {
      faces.push_back(box);
    }
  }
  // The order matters beyond the cut to three: larger faces are matched first and so have first
  // choice of the followed faces.
  std::stable_sort(faces.begin(), faces.end(),
                   [](const FaceBox& a, const FaceBox& b) { return a.w * a.h > b.w * b.h; });
  if (faces.size() > kMaxFollowedFaces) faces.resize(kMaxFollowedFaces);
  return faces;
}

// The index of the followed face a box at (cx, cy) continues, creating one
// while fewer than three exist; `used` marks those taken in this sample.
size_t followerFor(std::vector<FollowedFace>& followed, const std::vector<bool>& used,
                   const FaceBox& box, double cx, double cy) {
  std::optional<size_t> nearest;
  double nearestDistance = 0;
  for (size_t i = 0; i < followed.size(); ++i) {
    if (used[i]) continue;
    const FollowedFace& face = followed[i];
    const double distance = std::hypot(cx - face.cx, cy - face.cy);
    // Widths 0.2 and 0.25 allow a move of less than 0.3; two widths of 0.05 would give 0.06, which
    // is raised to 0.12.
    const double gate = std::max(std::max(box.w, face.width) * kFaceGateScale, kMinFaceGate);
    if (distance < gate && (!nearest || distance < nearestDistance)) {
      nearest = i;
      nearestDistance = distance;
    }
  }
  if (nearest) return *nearest;
  if (followed.size() < kMaxFollowedFaces) {
    followed.emplace_back();
    return followed.size() - 1;
  }
  // With three faces followed and at most three boxes a sample, one is free.
  std::optional<size_t> oldest;
  // The strict comparison leaves the lowest index in place when several faces were last seen at
  // the same time.
  for (size_t i = 0; i < followed.size(); ++i) {
    if (!used[i] && (!oldest || followed[i].lastSeen < followed[*oldest].lastSeen)) oldest = i;
  }
  return *oldest;
}

// Rounds down to an even number and never below 2: 1079 gives 1078, and 0 or 1 gives 2.
int evenFrameSide(int side) { return std::max(side / 2 * 2, 2); }

// Needs at least one ellipse, as it divides by the count. buildFaceEllipseKeys ensures this by
// calling it only when the current sample has a box.
FaceEllipse meanOf(const std::vector<FaceEllipse>& ellipses) {
  FaceEllipse mean{0, 0, 0, 0};
  for (const FaceEllipse& e : ellipses) {
    mean.cx += e.cx;
    mean.cy += e.cy;
    mean.rx += e.rx;
    mean.ry += e.ry;
  }
  const auto n = double(ellipses.size());
  return {mean.cx / n, mean.cy / n, mean.rx / n, mean.ry / n};
}

// Measures how far a key lies from the straight line between two others, as the largest difference
// among centre and radii. For keys at 0 and 400 with cx 0.2 and 0.6, a key at 100 is expected at
// 0.3; if it has 0.31, the deviation is at least 0.01, enough to keep it.
double keyDeviation(const FaceEllipseKeyframe& from, const FaceEllipseKeyframe& to,
                    const FaceEllipseKeyframe& key) {
  // The lower bound of 1 avoids a division by zero when both ends have the same time.
  const double u = double(key.t - from.t) / double(std::max<int64_t>(to.t - from.t, 1));
  const auto off = [u](double a, double b, double value) {
    return std::abs(value - (a + (b - a) * u));
  };
  const FaceEllipse& a = from.ellipse;
  const FaceEllipse& b = to.ellipse;
  const FaceEllipse& e = key.ellipse;
  return std::max(
      {off(a.cx, b.cx, e.cx), off(a.cy, b.cy, e.cy), off(a.rx, b.rx, e.rx), off(a.ry, b.ry, e.ry)});
}

}  // namespace

// The ellipse reaches past the box, 1.24 times its width and 1.44 times its height, with the
// centre moved towards smaller y. A box at (0.4, 0.3) with sides of 0.2 gives centre (0.5, 0.388)
// and radii 0.124 and 0.144.
FaceEllipse FaceEllipse::fromBox(const FaceBox& box) {
  return {box.x + box.w / 2, box.y + box.h / 2 - 0.06 * box.h, 0.62 * box.w, 0.72 * box.h};
}

std::string FaceEllipse::toString() const {
  return fmt::format("FaceEllipse({:.3f}, {:.3f}, {:.3f}, {:.3f})", cx, cy, rx, ry);
}

FaceTrackSet FaceTrackSet::fromTrackData(const FaceTrackData& data, int64_t start, int64_t end,
                                         int width, int height) {
  if (width < 1) width = data.width;
  if (height < 1) height = data.height;
  // Detects a size given with its sides exchanged relative to the track. For a track aspect of
  // 0.5625, 1920 by 1080 is off by about 216 percent, but turned it matches, so it becomes 1080 by
  // 1920. If neither way fits, the size stays as given.
  if (width > 0 && height > 0 && data.width > 0 && data.height > 0) {
    const double r = data.aspect();
    const double asGiven = std::abs(double(width) / height - r) / r;
    const double turned = std::abs(double(height) / width - r) / r;
    if (asGiven > kRotatedSizeTolerance && turned < kRotatedSizeTolerance) {
      std::swap(width, height);
    }
  }

  std::vector<const FaceTrackSample*> samples;
  for (const FaceTrackSample& sample : data.samples) {
    if (sample.tMs >= start && sample.tMs <= end) samples.push_back(&sample);
  }
  // Ascending times are needed below, since smoothing treats neighbouring positions as neighbours
  // in time.
  std::stable_sort(
      samples.begin(), samples.end(),
      [](const FaceTrackSample* a, const FaceTrackSample* b) { return a->tMs < b->tMs; });

  std::vector<FollowedFace> followed;
  std::vector<double> heights;
  std::vector<int64_t> times;
  times.reserve(samples.size());
  for (const FaceTrackSample* sample : samples) {
    // Samples without a usable face are recorded too, so that the gap shows up in every track.
    times.push_back(sample->tMs);
    // Starts afresh for each sample, so a followed face takes at most one box from it.
    std::vector<bool> used(kMaxFollowedFaces, false);
    for (const FaceBox& box : followedCandidates(*sample)) {
      heights.push_back(box.h);
      const double cx = box.x + box.w / 2;
      const double cy = box.y + box.h / 2;
      const size_t index = followerFor(followed, used, box, cx, cy);
      used[index] = true;
      FollowedFace& face = followed[index];
      face.cx = cx;
      face.cy = cy;
      face.width = box.w;
      face.lastSeen = sample->tMs;
      face.boxes[sample->tMs] = box;
    }
  }

  FaceTrackSet set;
  for (const FollowedFace& face : followed) {
    auto keys = buildFaceEllipseKeys(face.boxes, times, start);
    if (!keys.empty()) set.tracks.push_back({simplifyFaceEllipseKeys(keys)});
  }
  if (!heights.empty()) {
    std::sort(heights.begin(), heights.end());
    // For an even count this is the upper of the two middle values: the third of four.
    set.medianFaceHeight = heights[heights.size() / 2];
  }
  set.frameWidth = evenFrameSide(width);
  set.frameHeight = evenFrameSide(height);
  return set;
}

std::vector<FaceEllipseKeyframe> buildFaceEllipseKeys(const FaceBoxesByTime& boxes,
                                                      const std::vector<int64_t>& sampleTimes,
                                                      int64_t start) {
  if (boxes.empty()) return {};
  std::vector<FaceEllipseKeyframe> keys;
  keys.reserve(sampleTimes.size());
  std::optional<FaceEllipse> last;
  // Supplies a centre for samples that come before the face has been seen.
  const FaceEllipse first = FaceEllipse::fromBox(boxes.begin()->second);
  std::vector<FaceEllipse> around;
  for (size_t j = 0; j < sampleTimes.size(); ++j) {
    const int64_t t = sampleTimes[j];
    FaceEllipse ellipse;
    if (boxes.contains(t)) {
      around.clear();
      // Smooths over the sample and its direct neighbours. Neighbours without this face are left
      // out of the mean instead of counting as zero, and j = 0 is handled apart because j - 1
      // would wrap.
      for (size_t k = j == 0 ? 0 : j - 1; k <= j + 1 && k < sampleTimes.size(); ++k) {
        if (const auto found = boxes.find(sampleTimes[k]); found != boxes.end()) {
          around.push_back(FaceEllipse::fromBox(found->second));
        }
      }
      ellipse = meanOf(around);
      last = ellipse;
    } else {
      const FaceEllipse& centre = last ? *last : first;
      // Zero radii mark the face as absent, while the centre stays put so that it does not jump.
      ellipse = {centre.cx, centre.cy, 0, 0};
    }
    // Key times count from start: a sample at 5200 with start 5000 gets 200.
    keys.push_back({t - start, ellipse});
  }
  return keys;
}

// Keeps the first and last key, then splits each span at the key that deviates most until every
// key left out lies within the tolerance of its span's line. The stack of spans replaces
// recursion.
std::vector<FaceEllipseKeyframe> simplifyFaceEllipseKeys(
    const std::vector<FaceEllipseKeyframe>& keys) {
  // Also guards the size() - 1 below against an empty list.
  if (keys.size() <= 2) return keys;
  std::vector<bool> kept(keys.size(), false);
  kept.front() = true;
  kept.back() = true;
  std::vector<std::pair<size_t, size_t>> spans{{0, keys.size() - 1}};
  while (!spans.empty()) {
    // Copies the pair, so the indexes remain valid after pop_back.
    const auto [i, k] = spans.back();
    spans.pop_back();
    if (k - i <= 1) continue;
    size_t worst = i + 1;
    // Starts below any real deviation, so the first inner key always replaces it.
    double worstDeviation = -1;
    for (size_t j = i + 1; j < k; ++j) {
      const double deviation = keyDeviation(keys[i], keys[k], keys[j]);
      if (deviation > worstDeviation) {
        worst = j;
        worstDeviation = deviation;
      }
    }
    if (!(worstDeviation > kEllipseKeyTolerance)) continue;
    kept[worst] = true;
    // The worst key lies strictly inside the span, so both halves are shorter and the loop ends.
    spans.emplace_back(worst, k);
    spans.emplace_back(i, worst);
  }
  std::vector<FaceEllipseKeyframe> result;
  for (size_t j = 0; j < keys.size(); ++j) {
    if (kept[j]) result.push_back(keys[j]);
  }
  return result;
}

}  // namespace tandrel
