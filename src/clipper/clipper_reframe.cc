/*
 * Derives what the clipper shows about cropping from a reel, its face plan and its jobs: progress
 * counts, the frame or panels over the source, and the wording beside them. The functions keep no
 * state and change none of their inputs, so they can be called again for each change or player
 * position. The overlay carries a label value, which is turned into text separately; the badge
 * prefers such a text over its own wording.
 */
#include "clipper/clipper_reframe.h"

#include "core/reel_summary.h"
#include "fx/face_reframe_service.h"
#include "fx/pan_keys.h"
#include "fx/reframe_overlay.h"
#include "l10n/app_localizations.h"
#include "timeline/platform_limit.h"

namespace tandrel {

ReframeStatus reframeStatusOf(const Reel& reel, const AutoReframeKeys& plan,
                              const std::vector<Job>& reelJobs) {
  ReframeStatus status;
  for (const ReelSegment& segment : reel.segments) {
    // Such segments need no plan. Of five segments with one hand-placed, one empty and two of the
    // rest planned, total is 3 and ready is 2.
    if (segment.manualCrop || segment.endMs <= segment.startMs) continue;
    ++status.total;
    if (plan.contains(segment.id)) ++status.ready;
  }
  for (const Job& job : reelJobs) {
    const bool analysing = job.kind == JobKind::analyze &&
                           (job.status == JobStatus::queued || job.status == JobStatus::running);
    // Unlike an analysis, a render that is still queued does not make the reel busy.
    const bool rendering = job.kind == JobKind::render && job.status == JobStatus::running;
    if (analysing || rendering) status.busy = true;
  }
  return status;
}

std::string reframeStatusText(const ReframeStatus& status, const AppLocalizations& texts) {
  // Must come first: with no segments to follow, ready equals total at 0 and the row would claim
  // that all are ready. Busy comes next, so a running job shows progress even when the plan is
  // complete.
  if (status.total == 0) return texts.allSegmentsManualPosition();
  if (status.busy) return texts.analyzingFacesProgress(status.ready, status.total);
  if (status.ready == status.total) return texts.facesSegmentsReady(status.total);
  return texts.facesAnalyzedProgress(status.ready, status.total);
}

std::optional<CropOverlay> buildCropOverlay(const Reel& reel, const MediaAsset* source,
                                            const ReelSegment* selected,
                                            const AutoReframeKeys& plan,
                                            const SplitLayouts& layouts, int64_t positionMs) {
  // The panel windows are worked out from the source size, so unknown or non-positive sizes end
  // here.
  if (!source || !source->width || !source->height || *source->width < 1 || *source->height < 1) {
    return std::nullopt;
  }
  CropOverlay overlay;
  if (!isAutoFaceReframe(reel.reframe)) {
    if (selected) {
      overlay.x = selected->cropX;
      overlay.y = selected->cropY;
      overlay.movable = true;
    }
    return overlay;
  }
  if (!selected) return overlay;
  overlay.movable = true;
  // A manual position wins over the plan, even if the plan still has keys for this segment.
  if (selected->manualCrop) {
    overlay.x = selected->cropX;
    overlay.y = selected->cropY;
    overlay.label = CropFrameLabel::manualPosition;
    return overlay;
  }
  const auto keys = plan.find(selected->id);
  // An empty key list is treated like a missing one, so the sampler below gets at least one key.
  if (keys == plan.end() || keys->second.empty()) {
    overlay.label = CropFrameLabel::notAnalysed;
    return overlay;
  }
  // Plan times count from the segment's start: a segment from 12000 ms at player position 12500 is
  // sampled at 500.
  const int64_t t = positionMs - selected->startMs;
  // Tested before sampling because a split replaces the single frame: it fills panels, cannot be
  // dragged and carries no label.
  if (const auto layout = layouts.find(selected->id);
      layout != layouts.end() && isSplitAt(layout->second, t)) {
    overlay.split = true;
    overlay.movable = false;
    overlay.panels = splitPanelWindowsAt(layout->second, t, double(*source->width),
                                         double(*source->height), reel.aspectRatio);
    return overlay;
  }
  // The plan moves the frame sideways only; y stays at its default of 0.5.
  overlay.x = sampleCropKeyframes(keys->second, t);
  overlay.label = CropFrameLabel::followsFaces;
  return overlay;
}

std::optional<std::string> cropFrameLabelText(CropFrameLabel label, ReelAspect aspect,
                                              const AppLocalizations& texts) {
  const std::string aspectLabel(reelAspectLabel(aspect));
  switch (label) {
    case CropFrameLabel::followsFaces:
      return texts.segmentFollowsFaces(aspectLabel);
    case CropFrameLabel::notAnalysed:
      return texts.segmentFacesNotAnalyzed(aspectLabel);
    case CropFrameLabel::manualPosition:
      return texts.segmentManualPosition(aspectLabel);
    case CropFrameLabel::none:
      break;
  }
  return std::nullopt;
}

std::string reframeBadgeText(ReframeMode mode, ReelAspect aspect,
                             const std::optional<std::string>& label, bool draggable,
                             const AppLocalizations& texts) {
  const std::string aspectLabel(reelAspectLabel(aspect));
  // Decided before the label, so in the fit modes neither the label nor the drag state has an
  // effect.
  if (mode == ReframeMode::fitBlur || mode == ReframeMode::fitBlack) {
    return reframeModeLabel(mode) + " • " + aspectLabel;
  }
  if (label) return *label;
  return draggable ? texts.segmentDragToPosition(aspectLabel) : aspectLabel;
}

}  // namespace tandrel
