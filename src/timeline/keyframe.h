#pragma once

#include <cstdint>
#include <vector>

#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// The cubic Bezier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2): x is
// the linear progress between two keyframes, y the eased progress.
struct Easing {
  EasePreset preset = EasePreset::linear;
  double x1 = 0;
  double y1 = 0;
  double x2 = 1;
  double y2 = 1;

  // A custom curve; x1 and x2 are clamped to 0..1, y1 and y2 to -0.5..1.5.
  static Easing custom(double x1, double y1, double x2, double y2);
  // The curve of a preset (custom gives its initial curve).
  static Easing forPreset(EasePreset preset);

  // The linear preset, or a curve that is the straight diagonal.
  bool isLinearEquivalent() const;
  // Eased progress for a linear progress p: 0 at or below 0, 1 at or above 1.
  double transform(double p) const;

  bool operator==(const Easing&) const = default;
};

// The five values of a transform at one time. `scale` is a canvas item's
// width or a segment's scale.
struct TransformSample {
  double opacity = 1;
  double rotation = 0;
  double scale = 1;
  double x = 0.5;
  double y = 0.5;

  bool operator==(const TransformSample&) const = default;
};

// One key of a transform path. `time` is relative to the owner's origin: an
// item's start, or a segment's source clock.
struct Keyframe {
  int64_t time = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double opacity = 1;
  double rotation = 0;
  Easing easing{};

  // A linear key carrying a sample's values.
  static Keyframe linear(int64_t time, const TransformSample& sample);
  TransformSample sample() const;

  bool operator==(const Keyframe&) const = default;
};

using KeyframeList = SharedList<Keyframe>;

// The sample of a list sorted by time, at a time in the list's time base; the
// fallback for an empty list.
TransformSample interpolateKeyframes(const std::vector<Keyframe>& keyframes, int64_t time,
                                     const TransformSample& fallback);
// An equivalent list whose spans are all linear: each eased span longer than
// 1 ms gets linear keys about every 66 ms (3 to 23 of them). A list without
// eased spans comes back as it is (the same shared list).
KeyframeList bakeKeyframeEasing(const KeyframeList& keyframes);

Json toJson(const Easing& easing);
// Four numbers give a custom curve; "in", "out", "io", "lin" their presets;
// anything else the linear easing.
Easing easingFromJson(const Json& json);
Json toJson(const Keyframe& keyframe);
Keyframe keyframeFromJson(const Json& json);
// A list of keyframe objects, sorted by time; missing or null reads as empty.
// An element that is not an object throws JsonReadError.
KeyframeList readKeyframeList(const Json* json);
Json toJson(const KeyframeList& keyframes);

}  // namespace tandrel
