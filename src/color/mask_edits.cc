/*
 * Each edit here copies the given mask, changes the copy and returns it, so the caller's mask
 * stays as it was. A window's place lives either in the window itself or, once there are
 * keyframes, in the keyframes, and the edits choose where to write by that. Edits that place one
 * keyframe go through keyframesWith, which keeps the list in time order as windowAt needs.
 * storedMask turns a mask into what a node keeps.
 */
#include "color/mask_edits.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tandrel {

namespace {

// The keyframes farther than the tolerance from the time, with one at the
// time added, sorted by time.
SharedList<WindowKeyframe> keyframesWith(const SharedList<WindowKeyframe>& keyframes,
                                         const WindowKeyframe& added) {
  std::vector<WindowKeyframe> kept;
  kept.reserve(keyframes.size() + 1);
  for (const WindowKeyframe& k : keyframes) {
    // The bound is inclusive: an edit at 1000 removes keyframes at 960 and 1040 but keeps one at
    // 1041.
    if (std::llabs(k.t - added.t) > kWindowKeyframeToleranceMs) kept.push_back(k);
  }
  kept.push_back(added);
  // The new keyframe was appended at the end, so it still has to move to its place. It shares its
  // time with no kept one, and the stable sort leaves kept keyframes of equal time in their order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const WindowKeyframe& a, const WindowKeyframe& b) { return a.t < b.t; });
  return kept;
}

WindowKeyframe keyframeOf(const PowerWindow& window, int64_t localMs) {
  return {localMs, window.x, window.y, window.w, window.h};
}

}  // namespace

PowerWindow shapeDefaultWindow(MaskShape shape) {
  PowerWindow window;
  window.shape = shape;
  window.x = 0.5;
  window.y = 0.5;
  window.w = 0.6;
  window.h = 0.6;
  window.angle = 0;
  window.feather = 0.05;
  window.inverted = false;
  return window;
}

PowerWindow trackingDefaultWindow() {
  PowerWindow window = shapeDefaultWindow(MaskShape::ellipse);
  window.feather = 0.15;
  return window;
}

ColorQualifier defaultQualifier() {
  ColorQualifier q;
  q.hue = 25;
  q.hueWidth = 60;
  q.satLow = 0.1;
  q.satHigh = 1.0;
  q.lumLow = 0.05;
  q.lumHigh = 0.95;
  q.softness = 0.1;
  q.blur = 0;
  q.inverted = false;
  return q;
}

// Keyframes alone do not make a mask effective, so a mask holding nothing else is dropped together
// with them.
std::optional<NodeMask> storedMask(NodeMask mask) {
  if (!mask.isEffective()) return std::nullopt;
  return mask;
}

NodeMask applyWindowEdit(const NodeMask& mask, const PowerWindow& edited, int64_t localMs) {
  NodeMask next = mask;
  // Keyframes without a window also end up here: the edit becomes the window and the keyframes
  // stay in the copy.
  if (mask.keyframes.empty() || !mask.window) {
    next.window = edited;
    return next;
  }
  next.keyframes = keyframesWith(mask.keyframes, keyframeOf(edited, localMs));
  // Starts from the mask's own window, not from the edited one, whose centre and size may be
  // interpolated values of this moment. Those belong in the keyframe alone.
  PowerWindow window = *mask.window;
  window.shape = edited.shape;
  window.angle = edited.angle;
  window.feather = edited.feather;
  window.inverted = edited.inverted;
  next.window = window;
  return next;
}

NodeMask withMaskShape(const NodeMask& mask, std::optional<MaskShape> shape) {
  NodeMask next = mask;
  if (!shape) {
    next.window.reset();
    // Keyframes left behind would place the next window that is created.
    next.keyframes = {};
    return next;
  }
  if (next.window) {
    next.window->shape = *shape;
  } else {
    next.window = shapeDefaultWindow(*shape);
  }
  return next;
}

NodeMask addWindowKeyframe(const NodeMask& mask, int64_t localMs) {
  // Read from the old mask, before nearby keyframes are removed. Between x 0.2 at 0 ms and x 0.6
  // at 1000 ms, a keyframe added at 500 gets x 0.4, so the movement stays the same.
  const auto window = windowAt(mask, localMs);
  if (!window) return mask;
  NodeMask next = mask;
  next.keyframes = keyframesWith(mask.keyframes, keyframeOf(*window, localMs));
  return next;
}

NodeMask withoutWindowKeyframes(const NodeMask& mask) {
  NodeMask next = mask;
  next.keyframes = {};
  return next;
}

NodeMask withQualifierSwitched(const NodeMask& mask, bool on) {
  NodeMask next = mask;
  if (on) {
    next.qualifier = defaultQualifier();
  } else {
    next.qualifier.reset();
  }
  return next;
}

NodeMask withTrackedKeyframes(const NodeMask& mask, std::vector<WindowKeyframe> keyframes) {
  NodeMask next = mask;
  if (!next.window) next.window = trackingDefaultWindow();
  // Taken over without sorting, so the caller must pass them in time order. An empty list clears
  // the keyframes.
  next.keyframes = std::move(keyframes);
  return next;
}

std::vector<WindowKeyframe> smoothWindowKeyframes(std::span<const WindowKeyframe> keyframes) {
  std::vector<WindowKeyframe> smoothed(keyframes.begin(), keyframes.end());
  const std::size_t n = keyframes.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Neighbours come from the input, not from the smoothed copy, so no result feeds into the
    // next. For x values 0.2, 0.5, 0.8 the results are 0.3, 0.5 and 0.7: the first is (0.2 + 0.2 +
    // 0.5) / 3.
    const WindowKeyframe& before = keyframes[i == 0 ? 0 : i - 1];
    const WindowKeyframe& at = keyframes[i];
    const WindowKeyframe& after = keyframes[i + 1 < n ? i + 1 : i];
    const auto mean = [](double a, double b, double c) { return (a + b + c) / 3; };
    smoothed[i].x = mean(before.x, at.x, after.x);
    smoothed[i].y = mean(before.y, at.y, after.y);
    smoothed[i].w = mean(before.w, at.w, after.w);
    smoothed[i].h = mean(before.h, at.h, after.h);
  }
  return smoothed;
}

}  // namespace tandrel
