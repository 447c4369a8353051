#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

class TimelineController;
struct TransformSample;

// A segment's transform at a timeline time: through its keyframes when it
// has keyframes and is laid out, else its static values.
TransformSample segmentTransformAt(const TimelineController& controller,
                                   const std::string& segmentId, int64_t timeMs);

// Sets a segment's transform at a timeline time: as a keyframe (replacing
// keys within 40 ms) when the segment is animated and laid out, else as its
// static values. Always commits with the key.
void setSegmentTransformAt(TimelineController& controller, const std::string& segmentId,
                           const TransformSample& sample, int64_t timeMs,
                           const std::optional<std::string>& key);

// The same for an overlay video, image or text (a text takes x, y and
// rotation of a static sample). Keyframe times count from the item's start
// and are not clamped. Commits only for an item of those kinds.
void setItemTransformAt(TimelineController& controller, const std::string& itemId,
                        const TransformSample& sample, int64_t timeMs,
                        const std::optional<std::string>& key);

// The overlay video, image or text with the sample as its static values:
// x, y, width (the sample's scale), opacity and rotation; a text takes x, y
// and rotation only. Keyframes are left as they are.
template <class Item>
Item withStaticTransform(Item item, const TransformSample& sample);

}  // namespace tandrel
