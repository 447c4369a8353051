#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "core/shared_list.h"
#include "timeline/clip_records.h"
#include "timeline/keyframe.h"
#include "timeline/segment_settings.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class TimelineController;
struct SelectedItem;

// The look copied from an overlay video or image: its static transform
// (scale is the width), vertical scale, blend mode and clip effects (none
// from an image).
struct ItemAttributes {
  OverlayBlend blend = OverlayBlend::normal;
  SharedList<ClipEffect> clipEffects{};
  TransformSample transform{};
  double scaleY = 1;

  bool operator==(const ItemAttributes&) const = default;
};

// What "copy attributes" keeps until "paste attributes": a segment's
// settings or an overlay's look.
using CopiedAttributes = std::variant<SegmentSettings, ItemAttributes>;

// The attributes of a segment, video clip or image; none for anything else.
std::optional<CopiedAttributes> copyAttributes(const TimelineController& controller,
                                               const SelectedItem& item);

// Pastes onto each selected thing of a matching sort (segment settings onto
// segments, keeping each segment's transition, volume and link; an overlay's
// look onto video clips and images) and clears its keyframes. Commits once
// when anything changed; answers how many things changed.
int pasteAttributes(TimelineController& controller, const CopiedAttributes& attributes,
                    const std::vector<SelectedItem>& selection);

}  // namespace tandrel
