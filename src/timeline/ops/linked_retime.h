#pragma once

#include <cstdint>
#include <string>

namespace tandrel {

class TimelineController;
struct AudioClip;
struct ReelComposition;

// `composition` with each video and audio clip linked to the item (as the
// controller's linkedItemIds gives them) that is not on a locked track
// moved by the two edge deltas (retimeClipEdges); fades stay within each clip.
ReelComposition withLinkedClipsRetimed(const TimelineController& controller,
                                       const ReelComposition& composition,
                                       const std::string& itemId, int64_t startDeltaMs,
                                       int64_t endDeltaMs);

// The clip with fades no longer than the clip itself, so no fade starts
// before the clip does.
AudioClip withFadesWithin(AudioClip clip);

}  // namespace tandrel
