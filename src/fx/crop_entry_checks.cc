/*
 * Decides whether something on the timeline can be opened for cropping, and gives back a copy of
 * it or none. Both lookups find an item by id, refuse it when its track is locked, and share one
 * media test that needs the project's asset map. Nothing here changes the controller. An overlay
 * video can then be turned into a reel segment, so that the crop editor handles both sorts of item
 * in one form.
 */
#include "fx/crop_entry_checks.h"

#include <algorithm>

#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// An absent width counts as 0, so an asset listed without one is refused just like an id that is
// not in the map.
bool isKnownVideo(const MediaAssets& assetsById, const std::string& assetId) {
  const auto it = assetsById.find(assetId);
  return it != assetsById.end() && it->second.width.value_or(0) != 0;
}

}  // namespace

std::optional<ReelSegment> findPlayableSegment(const TimelineController& controller,
                                               const MediaAssets& assetsById,
                                               const std::optional<SelectedItem>& selection) {
  if (!selection || selection->kind != SelectionKind::segment || !selection->id) {
    return std::nullopt;
  }
  const std::string& id = *selection->id;
  const ReelComposition& composition = controller.composition();
  if (composition.mainTrack.locked) return std::nullopt;
  // Tested before the segment search, so a compound clip's id is refused even if a segment has the
  // same id.
  if (composition.compoundClips.find(id) != nullptr) return std::nullopt;
  const auto& segments = controller.reel().segments;
  const auto found = std::find_if(segments.begin(), segments.end(),
                                  [&](const ReelSegment& s) { return s.id == id; });
  if (found == segments.end() || !isKnownVideo(assetsById, found->assetId)) return std::nullopt;
  return *found;
}

std::optional<VideoClip> findPlayableVideoLayer(const TimelineController& controller,
                                                const MediaAssets& assetsById,
                                                const std::string& clipId) {
  const ReelComposition& composition = controller.composition();
  const auto& videos = composition.videos;
  const auto found = std::find_if(videos.begin(), videos.end(),
                                  [&](const VideoClip& v) { return v.id == clipId; });
  if (found == videos.end()) return std::nullopt;
  const auto track = composition.trackById(found->trackId);
  // Only a track that is found and locked refuses the clip; a track id that matches nothing lets
  // it through.
  if (track && track->locked) return std::nullopt;
  if (!found->assetId || !isKnownVideo(assetsById, *found->assetId)) return std::nullopt;
  return *found;
}

ReelSegment overlayReframeSegment(const VideoClip& clip) {
  // The times are source times, not timeline times: sourceIn 2000 with a span of 3000 gives 2000
  // to 5000.
  return ReelSegment{.id = clip.id,
                     .assetId = clip.assetId.value_or(""),
                     .type = SegmentType::clip,
                     .startMs = clip.sourceIn,
                     .endMs = clip.sourceIn + clip.sourceSpanMs(),
                     .label = {},
                     .cropX = 0.5,
                     .cropY = 0.5,
                     .manualCrop = false};
}

}  // namespace tandrel
