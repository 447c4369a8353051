#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "timeline/timed_clips.h"

namespace tandrel {

struct ReelComposition;
class TimelineController;

// The effect item with the id, or none when the composition holds none.
std::optional<EffectClip> findEffectClip(const ReelComposition& composition, const std::string& id);

// Sets the item's start and duration = end - start; key id + "-range".
// Nothing for an empty or reversed range.
void setEffectClipRange(TimelineController& controller, const EffectClip& clip, int64_t startMs,
                        int64_t endMs);
// Key id + "-k".
void setEffectClipIntensity(TimelineController& controller, const EffectClip& clip,
                            double intensity);

}  // namespace tandrel
