/*
 * Does the arithmetic behind the keyframe graph and the ease editor: which lanes and span to show,
 * how times and curve points map to pixels and back, and what a drag or a preset does to the keys.
 * The functions keep no state and return edited copies, so an edit takes effect only once the
 * caller stores the result. For a drag, keyframeNearX finds the key, timeAt turns the pointer
 * position into a time, and keysWithMovedKeyframe limits that time and builds the new list. The
 * searches rely on keys in ascending time order.
 */
#include "editor/keyframe_graph_model.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

double keyframeLaneValue(const Keyframe& key, int lane) {
  switch (lane) {
    case 0:
      return key.x;
    case 1:
      return key.y;
    case 2:
      return key.width;
    case 3:
      return key.opacity;
    // Lane 4, and also any index outside the lanes, reads the rotation.
    default:
      return key.rotation;
  }
}

std::vector<int> shownKeyframeLanes(const KeyframeList& keys) {
  std::vector<int> lanes;
  if (keys.empty()) return lanes;
  for (int lane = 0; lane < kKeyframeLaneCount; ++lane) {
    // Comparing with the first key is enough to find any change: 1, 1, 1.2 shows the lane, while a
    // single key shows none.
    const double first = keyframeLaneValue(keys.front(), lane);
    if (std::any_of(keys.begin(), keys.end(), [&](const Keyframe& k) {
          return std::abs(keyframeLaneValue(k, lane) - first) > 1e-6;
        })) {
      lanes.push_back(lane);
    }
  }
  return lanes;
}

int selectedKeyframeSpan(const KeyframeList& keys, std::optional<int> chosenSpan,
                         int64_t relativePlayheadMs) {
  // Four keys have spans 0 to 2. With fewer than two keys this stays at 0, which keeps the clamp
  // range valid.
  const int last = std::max(0, int(keys.size()) - 2);
  if (chosenSpan) return std::clamp(*chosenSpan, 0, last);
  // Starting at key 1 gives span 0 to times before the first key. With keys at 0, 500 and 1000, a
  // playhead at exactly 500 gives span 1, whereas keyframeSpanAt gives 0 there.
  for (std::size_t j = 1; j < keys.size(); ++j) {
    if (relativePlayheadMs < keys[j].time) return int(j) - 1;
  }
  return last;
}

std::optional<int> keyframeSpanAt(const KeyframeList& keys, int64_t timeMs) {
  // Adding to f instead of subtracting from the unsigned size keeps an empty list from wrapping
  // around.
  for (std::size_t f = 0; f + 1 < keys.size(); ++f) {
    if (keys[f].time <= timeMs && timeMs <= keys[f + 1].time) return int(f);
  }
  return std::nullopt;
}

KeyframeGraphAxis KeyframeGraphAxis::of(const KeyframeList& keys, int64_t durationMs) {
  KeyframeGraphAxis axis;
  axis.lo = !keys.empty() && keys.front().time < 1 ? double(keys.front().time) : 0.0;
  axis.hi = std::max(double(durationMs), keys.empty() ? 0.0 : double(keys.back().time));
  // A span of at least 1 keeps xOf from dividing by zero when the duration is 0.
  axis.hi = std::max(axis.hi, axis.lo + 1);
  return axis;
}

double KeyframeGraphAxis::xOf(double timeMs, double width) const {
  return (timeMs - lo) / (hi - lo) * width;
}

int64_t KeyframeGraphAxis::timeAt(double x, double width) const {
  if (!(width > 0)) return int64_t(std::llround(lo));
  // The inverse of xOf, rounded to whole milliseconds: on an axis from 0 to 2000 drawn 400 wide, x
  // = 100 gives 500.
  return int64_t(std::llround(lo + x / width * (hi - lo)));
}

int keyframeGraphSampleCount(double pixelSpan) {
  // The halving is an integer division after rounding: 101 px gives 50, and 3 px gives 1, which is
  // raised to 2.
  return std::max(2, int(std::lround(pixelSpan)) / 2);
}

std::optional<int> keyframeNearX(const KeyframeList& keys, const KeyframeGraphAxis& axis,
                                 double width, double x) {
  std::optional<int> best;
  // The comparison is strict, so a key exactly 9 px away is not hit, and of two equally near keys
  // the earlier one wins.
  double bestDistance = 9;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const double distance = std::abs(axis.xOf(double(keys[i].time), width) - x);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = int(i);
    }
  }
  return best;
}

std::optional<KeyframeDragBounds> keyframeDragBounds(const KeyframeList& keys, int index,
                                                     int64_t durationMs) {
  if (index < 0 || std::size_t(index) >= keys.size()) return std::nullopt;
  const auto i = std::size_t(index);
  KeyframeDragBounds bounds;
  // The 1 ms margins keep times strictly ascending, which the span searches depend on. With keys
  // at 0, 500 and 1000 and a duration of 1500, the middle key may move within 1..999 and the last
  // within 501..1500.
  bounds.lower = i == 0 ? 0 : keys[i - 1].time + 1;
  bounds.upper = i + 1 == keys.size() ? durationMs : keys[i + 1].time - 1;
  if (bounds.upper < bounds.lower) return std::nullopt;
  return bounds;
}

std::optional<KeyframeList> keysWithMovedKeyframe(const KeyframeList& keys, int index,
                                                  int64_t timeMs, int64_t durationMs) {
  const auto bounds = keyframeDragBounds(keys, index, durationMs);
  if (!bounds) return std::nullopt;
  // std::clamp needs lower <= upper, which keyframeDragBounds has already ensured.
  const int64_t time = std::clamp(timeMs, bounds->lower, bounds->upper);
  if (time == keys[std::size_t(index)].time) return std::nullopt;
  std::vector<Keyframe> moved = keys.toVector();
  moved[std::size_t(index)].time = time;
  return KeyframeList(std::move(moved));
}

Easing easingForPresetChip(const Easing& current, EasePreset chip) {
  const bool curvedPreset =
      current.preset != EasePreset::custom && current.preset != EasePreset::linear;
  // Handles on the diagonal draw a straight line, so there is no curve worth carrying over.
  const bool offDiagonal = current.x1 != current.y1 || current.x2 != current.y2;
  if (chip == EasePreset::custom && curvedPreset && offDiagonal) {
    return Easing::custom(current.x1, current.y1, current.x2, current.y2);
  }
  return Easing::forPreset(chip);
}

KeyframeList setSpanEasing(const KeyframeList& keys, int span, const Easing& easing,
                           bool allSpans) {
  std::vector<Keyframe> edited = keys.toVector();
  for (std::size_t i = 0; i < edited.size(); ++i) {
    // A span's easing is stored on the key that starts it, so the last key is skipped when all
    // spans are set.
    const bool target = allSpans ? i + 1 < edited.size() : int(i) == span;
    if (target) edited[i].easing = easing;
  }
  return edited;
}

BezierPoint bezierPositionOf(double x, double y, double size) {
  // Pixel y grows downwards, hence the flip. At size 150, y = 0 is drawn at 125 and y = 1 at 25.
  return {x * size, (1.25 - y) / 1.5 * size};
}

BezierPoint bezierPointAt(double px, double py, double size) {
  // Undoes bezierPositionOf and needs a nonzero size. Nothing is clamped here, so a pointer
  // outside the square gives a point outside the drawn range.
  return {px / size, 1.25 - py / size * 1.5};
}

int nearerBezierHandle(const Easing& easing, double px, double py, double size) {
  // Distances are compared in pixels because x and y are scaled differently; in curve units the
  // nearer handle could come out wrong.
  const BezierPoint one = bezierPositionOf(easing.x1, easing.y1, size);
  const BezierPoint two = bezierPositionOf(easing.x2, easing.y2, size);
  const double d1 = std::hypot(px - one.x, py - one.y);
  const double d2 = std::hypot(px - two.x, py - two.y);
  return d2 < d1 ? 2 : 1;
}

Easing easingWithHandleAt(const Easing& easing, int handle, double px, double py, double size) {
  const BezierPoint p = bezierPointAt(px, py, size);
  // Any handle number other than 2 moves handle 1.
  if (handle == 2) return Easing::custom(easing.x1, easing.y1, p.x, p.y);
  return Easing::custom(p.x, p.y, easing.x2, easing.y2);
}

}  // namespace tandrel
