#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "timeline/keyframe.h"

namespace tandrel {

// The graph's lanes, by index: x, y, scale (the key's width), opacity,
// rotation.
inline constexpr int kKeyframeLaneCount = 5;
double keyframeLaneValue(const Keyframe& key, int lane);
// The lanes in which some key differs from the first key by more than 1e-6.
std::vector<int> shownKeyframeLanes(const KeyframeList& keys);

// The span (from key j to key j + 1) the curve controls work on: the chosen
// span clamped to the spans, else the span holding the playhead (relative to
// the item's start), the first before it and the last after it. Needs two
// keys or more.
int selectedKeyframeSpan(const KeyframeList& keys, std::optional<int> chosenSpan,
                         int64_t relativePlayheadMs);
// The first span f with t(f) <= time <= t(f + 1), or none.
std::optional<int> keyframeSpanAt(const KeyframeList& keys, int64_t timeMs);

// The graph's time axis: from lo (the first key's time when below 1, else 0)
// to hi (the duration or the last key's time, whichever is later, and at
// least lo + 1).
struct KeyframeGraphAxis {
  double lo = 0;
  double hi = 1;

  static KeyframeGraphAxis of(const KeyframeList& keys, int64_t durationMs);
  double xOf(double timeMs, double width) const;
  int64_t timeAt(double x, double width) const;
  bool operator==(const KeyframeGraphAxis&) const = default;
};

// Points a lane curve is sampled at, minus one: half the pixel span between
// the first and the last key, at least 2.
int keyframeGraphSampleCount(double pixelSpan);

// The key whose drawn x is nearest to x, when nearer than 9 px.
std::optional<int> keyframeNearX(const KeyframeList& keys, const KeyframeGraphAxis& axis,
                                 double width, double x);

// How far key i may move: from the previous key's time + 1 (0 for the first)
// to the next key's time - 1 (the duration for the last); none when the
// bounds cross.
struct KeyframeDragBounds {
  int64_t lower = 0;
  int64_t upper = 0;
};
std::optional<KeyframeDragBounds> keyframeDragBounds(const KeyframeList& keys, int index,
                                                     int64_t durationMs);
// The keys with key i moved to the time clamped to its bounds; none when it
// cannot move or would stay where it is.
std::optional<KeyframeList> keysWithMovedKeyframe(const KeyframeList& keys, int index,
                                                  int64_t timeMs, int64_t durationMs);

// The easing a preset chip gives: choosing custom while the span has a
// curved preset keeps that curve as a custom one; otherwise the preset's.
Easing easingForPresetChip(const Easing& current, EasePreset chip);
// The keys with the easing on span s (key s), or on every span (every key
// but the last).
KeyframeList setSpanEasing(const KeyframeList& keys, int span, const Easing& easing, bool allSpans);

// The ease editor's square area: a curve point (x, y) is drawn at
// (x * size, (1.25 - y) / 1.5 * size), so y runs from -0.25 (bottom) to 1.25
// (top).
struct BezierPoint {
  double x = 0;
  double y = 0;
};
BezierPoint bezierPositionOf(double x, double y, double size);
BezierPoint bezierPointAt(double px, double py, double size);
// The handle (1 or 2) nearer to the position; 1 on a tie.
int nearerBezierHandle(const Easing& easing, double px, double py, double size);
// The easing with the handle moved to the position, as a custom curve
// (clamped by Easing::custom).
Easing easingWithHandleAt(const Easing& easing, int handle, double px, double py, double size);

}  // namespace tandrel
