#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "color/crop_rect.h"
#include "core/db/row_records.h"
#include "core/job.h"
#include "fx/reframe_plan_maps.h"
#include "timeline/reel.h"

namespace tandrel {

class AppLocalizations;

// The numbers of the reframe status row of a reel that follows faces.
struct ReframeStatus {
  // Segments the plan covers: hand-placed ones and empty ones left out.
  int total = 0;
  // Of those, the segments the plan has an entry for.
  int ready = 0;
  // An analysis of the reel is queued or running, or a render of it runs.
  bool busy = false;

  bool allReady() const { return ready == total && total > 0; }
  // The analyse-again button: idle and something left to analyse.
  bool canAnalyseAgain() const { return !busy && ready != total; }
  bool operator==(const ReframeStatus&) const = default;
};

// The status of the reel from its plan and its jobs (JobQueue::jobsOf the
// reel id).
ReframeStatus reframeStatusOf(const Reel& reel, const AutoReframeKeys& plan,
                              const std::vector<Job>& reelJobs);

// The status row's text: nothing to reframe, analysing with progress, all
// ready, or how many are ready.
std::string reframeStatusText(const ReframeStatus& status, const AppLocalizations& texts);

// What the badge of a single crop frame says beside the aspect.
enum class CropFrameLabel { none, followsFaces, notAnalysed, manualPosition };

// The crop overlay over the source video at one position of the player:
// one frame at (x, y) (fractions of the free room, as a segment's crop
// centre), or the two panels of a split (source fractions, top first).
struct CropOverlay {
  bool split = false;
  double x = 0.5;
  double y = 0.5;
  CropFrameLabel label = CropFrameLabel::none;
  // Dragging the frame moves the selected segment's crop centre.
  bool movable = false;
  std::vector<SourceRect> panels;

  bool operator==(const CropOverlay&) const = default;
};

// The overlay of the reel over its current source at the player's
// position: none without a source of known width and height. `selected` is
// the selected segment when it belongs to the source. In the face modes an
// unselected source shows a fixed centred frame; a selected segment follows
// its plan (sampled at the position relative to its start, split where its
// layout is split) unless it was placed by hand; a segment the plan does not
// cover yet shows a centred frame. Other modes show the segment's own
// centre.
std::optional<CropOverlay> buildCropOverlay(const Reel& reel, const MediaAsset* source,
                                            const ReelSegment* selected,
                                            const AutoReframeKeys& plan,
                                            const SplitLayouts& layouts, int64_t positionMs);

// The label's text for the aspect; none for no label.
std::optional<std::string> cropFrameLabelText(CropFrameLabel label, ReelAspect aspect,
                                              const AppLocalizations& texts);

// The badge of a single frame: the given label, else the drag hint with the
// aspect's label when the frame can be dragged, else the aspect's label.
// The fit modes have only a badge: the mode's label and the aspect's.
std::string reframeBadgeText(ReframeMode mode, ReelAspect aspect,
                             const std::optional<std::string>& label, bool draggable,
                             const AppLocalizations& texts);

}  // namespace tandrel
