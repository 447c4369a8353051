#pragma once

#include <optional>
#include <string>

#include "timeline/ops/segment_bounds.h"

namespace tandrel {

class TimelineController;

// Commits an item whose edges or position the user dragged (same id, new
// fields; VideoClip, ImageOverlay, TextOverlay, AudioClip or EffectClip).
// Linked video and audio clips follow the change of each edge. An audio
// clip linked to a main-sequence segment moves or trims that segment instead
// (a ripple edit while the magnet is on), which is given the lookup; its
// sound then follows the segment.
template <class Item>
void commitItemEdit(TimelineController& controller, const Item& edited,
                    const std::optional<std::string>& key,
                    const SourceDurationLookup& sourceDuration = {});

}  // namespace tandrel
