#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "timeline/reframe_settings.h"

namespace tandrel {

struct FaceTrackData;

// The tuning of the face-following planners; not a user setting. Only
// `panBetweenFaces` changes per call (the reel's face-pan flag, or the
// reframe editor's switch).
struct AutoReframeParams {
  double minFaceScore = 0.6;        // a face counts with at least this score
  double minFaceHeight = 0.05;      // ... and at least this height (fraction)
  double deadZone = 0.15;           // the target moves beyond deadZone x crop width
  int64_t followSmoothingMs = 350;  // time constant while following
  int64_t recentreSmoothingMs = 900;
  int64_t largerFaceHoldMs = 1200;  // a clearly larger face must persist this long
  int64_t lostFaceHoldMs = 600;     // the subject lost with another face in view
  double largerFaceRatio = 1.4;     // area factor of a clearly larger face
  double matchDistance = 0.12;      // |dx| + |dy| of the same face between samples
  int64_t holdLostMs = 1500;        // aim at a lost subject this long
  double simplifyTolerance = 0.004;
  int maxKeyframes = 48;  // never below 2
  bool panBetweenFaces = false;
  double sizeJumpRatio = 1.6;  // an area change above this is a shot change

  bool operator==(const AutoReframeParams&) const = default;
};

// The crop window's width as a fraction of the source for a full-height
// window of the output aspect: min(output / source, 1). A quotient that is
// not a number counts as 1 (the window shows the whole width).
double cropWidthFraction(double outputAspect, double sourceAspect);

// The window position (0..1) that puts the horizontal centre c in the
// middle of a window of width fraction w, stopping at the edges; 0.5 when
// the window is as wide as the source.
double cropPosition(double c, double w);

// The crop path of one face-following camera over the track's samples in
// [startMs, endMs]: times relative to startMs, starting at 0, values rounded
// to 4 decimals, at most params.maxKeyframes keys. Never empty.
std::vector<CropKeyframe> planAutoReframe(const AutoReframeParams& params, int64_t startMs,
                                          int64_t endMs, const FaceTrackData& track,
                                          double outputAspect);

// Ramer-Douglas-Peucker over value against time, with a tolerance that
// grows by half until at most max(2, maxKeyframes) keys remain; a path that
// stays within the tolerance of its first value becomes (0, that value).
std::vector<CropKeyframe> simplifyCropKeyframes(const std::vector<CropKeyframe>& keys,
                                                const AutoReframeParams& params);

// The two-face split of a span: panels planned at the panel aspect (output
// width over the top panel's height), ranges and keys relative to startMs.
// None when two people are never in view together for a second.
std::optional<SplitScreenLayout> planSplitScreen(const AutoReframeParams& params, int64_t startMs,
                                                 int64_t endMs, double panelAspect,
                                                 const FaceTrackData& track);

// The spans in which `paired` holds, over samples at `times` (relative, in
// order) of a span durationMs long; runs of either value that cover less
// than a second are absorbed, shortest first.
std::vector<std::pair<int64_t, int64_t>> splitRanges(const std::vector<int64_t>& times,
                                                     const std::vector<bool>& paired,
                                                     int64_t durationMs);

// Copies with every time moved by ms.
std::vector<CropKeyframe> shiftCropKeyframes(const std::vector<CropKeyframe>& keys, int64_t ms);
SplitScreenLayout shiftedBy(const SplitScreenLayout& layout, int64_t ms);

}  // namespace tandrel
