/*
 * Carries the edge changes of one item over to the clips linked to it. The clips are replaced one
 * after another in a working copy of the composition, which is returned and not committed, so the
 * caller decides when the change becomes an edit.
 */
#include "timeline/ops/linked_retime.h"

#include <algorithm>

#include "timeline/item_lookup.h"
#include "timeline/keyframe_edits.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

ReelComposition withLinkedClipsRetimed(const TimelineController& controller,
                                       const ReelComposition& composition,
                                       const std::string& itemId, int64_t startDeltaMs,
                                       int64_t endDeltaMs) {
  ReelComposition result = composition;
  for (const std::string& id : controller.linkedItemIds(itemId)) {
    // Looked up again in the latest result for each id: the item holds a pointer, and an earlier
    // replacement may have left older pointers dangling.
    const auto item = findItemById(result, id);
    if (!item) continue;
    if (isTrackLocked(controller, itemTrackId(*item))) continue;
    if (const auto* video = std::get_if<const VideoClip*>(&*item)) {
      result = replaceItemById(result, retimeClipEdges(**video, startDeltaMs, endDeltaMs));
    } else if (const auto* audio = std::get_if<const AudioClip*>(&*item)) {
      result = replaceItemById(result,
                               withFadesWithin(retimeClipEdges(**audio, startDeltaMs, endDeltaMs)));
    }
  }
  return result;
}

AudioClip withFadesWithin(AudioClip clip) {
  // A 300 ms clip with a 500 ms fade-in gets 300. A negative duration counts as 0, so the upper
  // bound never falls below the lower one. Each fade is limited alone, so the two may still
  // overlap.
  const int64_t length = std::max<int64_t>(0, clip.duration);
  clip.fadeIn = clampTo<int64_t>(clip.fadeIn, 0, length);
  clip.fadeOut = clampTo<int64_t>(clip.fadeOut, 0, length);
  return clip;
}

}  // namespace tandrel
