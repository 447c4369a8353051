#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/node_mask.h"

namespace tandrel {

// Keyframes whose time lies this close to an edited time (ms, inclusive) are
// replaced by the edit's keyframe.
inline constexpr int64_t kWindowKeyframeToleranceMs = 40;

// The window a shape choice creates on a mask without one: centred, 0.6 of
// the frame, feather 0.05.
PowerWindow shapeDefaultWindow(MaskShape shape);
// The window face tracking gives a mask without one: an ellipse with
// feather 0.15, otherwise as shapeDefaultWindow.
PowerWindow trackingDefaultWindow();
// The qualifier switching the qualifier on creates.
ColorQualifier defaultQualifier();

// What a node stores: the mask, or none when it has neither window nor
// qualifier (keyframes or not).
std::optional<NodeMask> storedMask(NodeMask mask);

// A window control's edit at a local time. `edited` is the window in effect
// there with one field changed. Without keyframes it becomes the window;
// with keyframes, the keyframes within the tolerance of the time give way to
// one at the time carrying edited's centre and size, and the window takes
// edited's shape, angle, feather and invert (its own centre and size stay).
NodeMask applyWindowEdit(const NodeMask& mask, const PowerWindow& edited, int64_t localMs);
// None removes the window and every keyframe; a shape replaces the window's
// shape or creates shapeDefaultWindow. The qualifier and keyframes stay.
NodeMask withMaskShape(const NodeMask& mask, std::optional<MaskShape> shape);
// A keyframe at the local time from the window in effect there, replacing
// those within the tolerance; unchanged without a window.
NodeMask addWindowKeyframe(const NodeMask& mask, int64_t localMs);
// No keyframes; the window keeps its own centre and size.
NodeMask withoutWindowKeyframes(const NodeMask& mask);
// On sets defaultQualifier(), off removes the qualifier.
NodeMask withQualifierSwitched(const NodeMask& mask, bool on);
// The tracked keyframes replace all others; a mask without a window gets
// trackingDefaultWindow().
NodeMask withTrackedKeyframes(const NodeMask& mask, std::vector<WindowKeyframe> keyframes);

// Each keyframe's centre and size become the mean of itself and its two
// neighbours in the input (an end counts itself for the missing one); times
// stay. One pass over the unsmoothed list, which must be sorted.
std::vector<WindowKeyframe> smoothWindowKeyframes(std::span<const WindowKeyframe> keyframes);

}  // namespace tandrel
