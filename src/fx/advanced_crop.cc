/*
 * Opens the crop editor for a segment or an overlay video clip and writes the answer back through
 * the timeline controller. editSegmentCrop() tries the id as an overlay first, then as a segment.
 * Either way a request is built from the reel, the asset and the playhead and given to openEditor
 * with a callback. The timeline may change before the answer comes, so the callbacks keep an id
 * and ask for the controller again.
 */
#include "fx/advanced_crop.h"

#include <algorithm>
#include <utility>

#include "core/reel_summary.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/ops/item_updates.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_cuts.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

ReframeEditorRequest segmentCropRequest(const TimelineController& controller,
                                        const ReelSegment& segment, const MediaAsset& asset,
                                        int64_t playheadMs) {
  const Reel& reel = controller.reel();
  const auto& own = controller.composition().segmentSettings(segment.id).reframe;
  // A segment without a placement cannot map the playhead to source time, so the editor then opens
  // at the segment's own start.
  const PlacedSegment* placed = controller.layout().placementOf(segment.id);
  return ReframeEditorRequest{
      .outputWidth = reelAspectWidth(reel.aspectRatio),
      .outputHeight = reelAspectHeight(reel.aspectRatio),
      .asset = asset,
      .startMode = own ? own->mode : ReframeMode::autoFace,
      .facePan = reel.facePan,
      .sourceTimeMs = placed ? placed->timelineToSource(playheadMs) : segment.startMs,
      .segment = segment,
      .overlay = false};
}

// The clip maps the playhead to source time itself, with no layout lookup, and is turned into a
// segment because that is what the request carries.
ReframeEditorRequest overlayCropRequest(const Reel& reel, const VideoClip& clip,
                                        const MediaAsset& asset, int64_t playheadMs) {
  return ReframeEditorRequest{
      .outputWidth = reelAspectWidth(reel.aspectRatio),
      .outputHeight = reelAspectHeight(reel.aspectRatio),
      .asset = asset,
      .startMode = clip.reframe ? clip.reframe->mode : ReframeMode::autoFace,
      .facePan = reel.facePan,
      .sourceTimeMs = clip.sourceTimeAt(playheadMs),
      .segment = overlayReframeSegment(clip),
      .overlay = true};
}

bool applySegmentCrop(TimelineController& controller, const std::string& segmentId,
                      const ReframeEditorResult& result) {
  // The split works on a snapshot, so when it yields nothing the function returns with the
  // timeline untouched.
  auto split = splitSegmentRange(controller.current(), segmentId, result.reframe, result.startMs,
                                 result.endMs);
  if (!split) return false;
  auto [snapshot, newId] = std::move(*split);
  controller.commitSnapshot(std::move(snapshot));
  // Selecting comes after the commit because newId comes from the split and belongs to the
  // snapshot just committed.
  controller.select(SelectedItem{SelectionKind::segment, newId});
  return true;
}

bool applyOverlayCrop(TimelineController& controller, const std::string& clipId,
                      const ReframeSettings& reframe) {
  const auto& videos = controller.composition().videos;
  const auto found = std::find_if(videos.begin(), videos.end(),
                                  [&](const VideoClip& clip) { return clip.id == clipId; });
  if (found == videos.end()) return false;
  // Starts from the clip as it is now, so edits made while the editor was open are kept and only
  // the reframe is replaced.
  VideoClip changed = *found;
  changed.reframe = reframe;
  updateItem(controller, changed);
  return true;
}

void advanceCropOverlayClip(const AdvancedCropContext& context, const VideoClip& clip) {
  TimelineController* controller = context.controller ? context.controller() : nullptr;
  if (!controller || !context.assets || !context.openEditor || !clip.assetId) return;
  const auto asset = context.assets->find(*clip.assetId);
  if (asset == context.assets->end()) return;
  const ReframeEditorRequest request =
      overlayCropRequest(controller->reel(), clip, asset->second, context.playheadMs);
  // The callback holds copies, as the references to context and clip may no longer be valid when
  // the answer arrives.
  context.openEditor(request, [current = context.controller,
                               clipId = clip.id](std::optional<ReframeEditorResult> result) {
    TimelineController* now = current ? current() : nullptr;
    if (!result || !now) return;
    applyOverlayCrop(*now, clipId, result->reframe);
  });
}

void editSegmentCrop(const AdvancedCropContext& context, const std::string& id) {
  TimelineController* controller = context.controller ? context.controller() : nullptr;
  if (!controller || !context.assets || !context.openEditor) return;
  if (const auto clip = findPlayableVideoLayer(*controller, *context.assets, id)) {
    advanceCropOverlayClip(context, *clip);
    return;
  }
  const auto segment =
      findPlayableSegment(*controller, *context.assets, SelectedItem{SelectionKind::segment, id});
  if (!segment) return;
  // at() throws on an id the map lacks, so this counts on findPlayableSegment() having searched
  // with the same assets.
  const ReframeEditorRequest request = segmentCropRequest(
      *controller, *segment, context.assets->at(segment->assetId), context.playheadMs);
  context.openEditor(request, [current = context.controller, show = context.showMessage,
                               segmentId = segment->id](std::optional<ReframeEditorResult> result) {
    TimelineController* now = current ? current() : nullptr;
    if (!result || !now) return;
    // A range that cannot be split is reported if the context can show messages. An editor closed
    // without a result has already returned silently above.
    if (!applySegmentCrop(*now, segmentId, *result) && show) {
      show(currentTexts().invalidClipRange(), true);
    }
  });
}

}  // namespace tandrel
