/*
 * Turns pointer presses and moves over the reel canvas into selections and commits on the timeline
 * controller. A press goes through beginDrag, which fixes the mode, the start point, the edit
 * target as it was at that moment and a fresh key. updateDrag then works out the edit from that
 * frozen start state and the current pointer, and commits it under the key until endDrag clears
 * the drag. Crop drags take their own path through beginCrop and updateCrop, which pan a reframed
 * picture by writing a keyframe. overlayView reads the same state, along with the current
 * selection, to say what to paint.
 */
#include "preview/canvas_editing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "core/db/row_records.h"
#include "fx/pan_keys.h"
#include "fx/pan_position.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/item_updates.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// In canvas pixels: a press this far outside the selected item's frame still starts a move.
constexpr double kFrameSlack = 4;

// Shared by all instances and incremented without a lock, so it relies on use from one thread.
int64_t dragCounter = 0;

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// Width over height of a media asset, 16:9 when its size is unknown.
double mediaAspect(const MediaAssetMap& assets, const std::optional<std::string>& assetId) {
  double width = 1920, height = 1080;
  if (assetId) {
    if (const auto found = assets.find(*assetId);
        found != assets.end() && found->second.width && found->second.height) {
      width = double(*found->second.width);
      height = double(*found->second.height);
    }
  }
  // The floor of 1 keeps a stored height of 0 from dividing by zero.
  return width / std::max(height, 1.0);
}

}  // namespace

CanvasEditing::CanvasEditing(Inputs inputs) : inputs_(std::move(inputs)) {}

// dragMode_ is set only between beginDrag and endDrag, so a gesture key that this object did not
// set is left alone. The controller must still exist if a drag is in progress here.
CanvasEditing::~CanvasEditing() {
  if (dragMode_ && inputs_.controller) inputs_.controller->setGestureKey(std::nullopt);
}

// A drag in progress carries on across new inputs, since its mode, target, start point and key are
// kept apart from them.
void CanvasEditing::setInputs(Inputs inputs) { inputs_ = std::move(inputs); }

int64_t CanvasEditing::dragCount() { return dragCounter; }

// Dereferences the controller, so callers check it for null first.
CanvasGeometry CanvasEditing::geometry() const {
  return CanvasGeometry{*inputs_.controller,
                        inputs_.timeMs,
                        {inputs_.canvasRect.width, inputs_.canvasRect.height},
                        assets()};
}

const MediaAssetMap& CanvasEditing::assets() const {
  // Static, so the reference returned for missing assets stays valid after the call.
  static const MediaAssetMap kNoAssets;
  return inputs_.assets ? *inputs_.assets : kNoAssets;
}

CanvasPoint CanvasEditing::toCanvas(CanvasPoint layerPoint) const {
  return {layerPoint.x - inputs_.canvasRect.left, layerPoint.y - inputs_.canvasRect.top};
}

std::optional<CanvasEditTarget> CanvasEditing::editTargetFor(
    const std::optional<SelectedItem>& selection, bool shiftHeld) const {
  if (!inputs_.controller) return std::nullopt;
  // The qualifier is needed because the member function of the same name hides the free one here.
  return tandrel::editTargetFor(geometry(), *inputs_.controller, selection, shiftHeld);
}

CanvasOverlayView CanvasEditing::overlayView() const {
  CanvasOverlayView view{.canvasRect = inputs_.canvasRect,
                         .verticalGuides = verticalGuides_,
                         .horizontalGuides = horizontalGuides_,
                         .readout = readout_};
  if (!inputs_.controller) return view;
  // Built afresh from the current composition rather than from dragTarget_, so the painted frame
  // follows the edits a drag has already committed.
  if (const auto target = editTargetFor(inputs_.controller->primarySelection(), false)) {
    view.frame = target->frame;
    if (target->rotatable) {
      view.rotationHandle = rotationHandlePosition(target->frame, inputs_.canvasRect, layerSize_);
    }
  }
  const bool showsZone = dragMode_ == CanvasDragMode::move || dragMode_ == CanvasDragMode::scale;
  if (showsZone && dragTarget_ && dragTarget_->safeZone) {
    const CanvasSafeZone& zone = *dragTarget_->safeZone;
    const double W = inputs_.canvasRect.width;
    const double H = inputs_.canvasRect.height;
    // The zone is stored in fractions of the canvas: left 0.1 and right 0.9 on a canvas 400 wide
    // give a left edge of 40 and a width of 320.
    view.safeZone = CanvasRect{zone.left * W, zone.top * H, (zone.right - zone.left) * W,
                               (zone.bottom - zone.top) * H};
  }
  return view;
}

void CanvasEditing::selectAt(CanvasPoint point) {
  if (!inputs_.controller) return;
  const CanvasPoint p = toCanvas(point);
  // A press on a handle of the current selection keeps it. Handles can lie outside their item's
  // frame, where the hit test would find another item or nothing.
  if (const auto target = editTargetFor(inputs_.controller->primarySelection(), false);
      target && handleAt(*target, p, inputs_.canvasRect, layerSize_)) {
    return;
  }
  inputs_.controller->select(hitTestCanvas(geometry(), p));
}

void CanvasEditing::openContextMenuAt(CanvasPoint point, CanvasPoint globalPoint) {
  if (!inputs_.controller) return;
  const auto hit = hitTestCanvas(geometry(), toCanvas(point));
  if (!hit) return;
  // An item that is already selected keeps the selection as it is; otherwise the hit is selected
  // before the menu opens, because the menu works on the selection.
  if (!isSelected(*inputs_.controller, *hit)) inputs_.controller->select(*hit);
  if (inputs_.onCanvasMenu) inputs_.onCanvasMenu(globalPoint);
}

// Tries the current selection first: a handle, then the inside of its frame. With alt held, a crop
// that can start overrides either. Only when none of these applies is the canvas hit-tested for
// another item, so a selected item can be dragged even where another one covers it.
bool CanvasEditing::beginDrag(CanvasPoint point, bool shiftHeld, bool altHeld) {
  if (!inputs_.controller) return false;
  TimelineController& controller = *inputs_.controller;
  const CanvasPoint p = toCanvas(point);
  // A copy, because select below changes the controller's selection while this value is still
  // needed for the comparison and the key.
  const std::optional<SelectedItem> selection = controller.primarySelection();
  std::optional<CanvasEditTarget> target = editTargetFor(selection, shiftHeld);
  std::optional<CanvasDragMode> mode;
  if (target) {
    mode = handleAt(*target, p, inputs_.canvasRect, layerSize_);
    if (!mode && target->frame.contains(p, kFrameSlack)) mode = CanvasDragMode::move;
  }
  if (altHeld && beginCrop(p)) {
    mode = CanvasDragMode::crop;
    // Crop works from the crop fields instead, so from here on an empty target goes with crop
    // mode, and the key takes its id from the selection.
    target.reset();
  }
  if (!mode) {
    const auto hit = hitTestCanvas(geometry(), p);
    if (hit && hit != selection) {
      controller.select(*hit);
      // A press on a segment only selects it; other items move at once.
      if (hit->kind == SelectionKind::segment) return false;
      // Looked up again for the new selection. If the item offers no edit target, it stays
      // selected but no drag begins.
      target = editTargetFor(*hit, shiftHeld);
      if (target) mode = CanvasDragMode::move;
    }
  }
  if (!mode) return false;
  dragMode_ = mode;
  dragTarget_ = std::move(target);
  dragStart_ = p;
  // Counted only once a drag is certain. The number keeps two drags of the same item in the same
  // mode from sharing a key, which would join their undo steps.
  const int64_t n = ++dragCounter;
  const std::string id = dragTarget_ ? dragTarget_->selection.id.value_or("")
                                     : (selection && selection->id ? *selection->id : "");
  dragKey_ = fmt::format("canvas-{}-{}-{}", nameOf(*mode), id, n);
  controller.setGestureKey(dragKey_);
  return true;
}

// Checks whether the selected overlay video or main segment can be panned under the pointer, and
// stores what updateCrop needs. The crop fields are written after the last check that can refuse,
// so a false return leaves them untouched.
bool CanvasEditing::beginCrop(CanvasPoint p) {
  TimelineController& controller = *inputs_.controller;
  const auto& selection = controller.primarySelection();
  if (!selection || !selection->id) return false;
  const int64_t t = inputs_.timeMs;
  const CanvasGeometry g = geometry();
  double visible = 1;  // the crop window's width over the picture's
  std::optional<ReframeSettings> reframe;
  double frameWidth = 0;
  if (selection->kind == SelectionKind::video) {
    const VideoClip* clip = nullptr;
    for (const VideoClip& candidate : controller.composition().videos) {
      if (candidate.id == *selection->id) {
        clip = &candidate;
        break;
      }
    }
    if (!clip || !clip->reframe || !clip->reframe->aspect) return false;
    if (t < clip->start || t >= clip->start + clip->duration) return false;
    const CanvasItemFrame frame = videoClipFrame(g, *clip);
    if (!frame.contains(p)) return false;
    // Both aspects are width over height, so their quotient is the share of the picture's width
    // that shows: a 1:1 window on a 2:1 picture shows 0.5. At 1 nothing is hidden at the sides and
    // there is nothing to pan.
    visible = std::min(1.0, *clip->reframe->aspect / mediaAspect(assets(), clip->assetId));
    if (visible >= 1) return false;
    reframe = clip->reframe;
    frameWidth = frame.size.width;
    cropIsOverlayVideo_ = true;
    // Fixed for the whole drag, so each update rewrites the keyframe at this one source time
    // instead of leaving a trail of them.
    cropSourceTime_ = videoClipSourceTimeAt(*clip, t);
  } else if (selection->kind == SelectionKind::segment) {
    const TimelineLayout& layout = controller.layout();
    if (layout.placements.empty() || layout.isUncoveredAt(t)) return false;
    const int index = layout.lastStartingAtOrBefore(t);
    // The clamp keeps a negative index from turning into a huge one in the unsigned cast.
    const PlacedSegment& placement = layout.placements[std::size_t(std::max(index, 0))];
    if (placement.segment.id != *selection->id || !placement.settings.reframe) return false;
    const CanvasItemFrame frame = segmentFrame(g, placement);
    if (!frame.contains(p)) return false;
    const double canvasAspect = inputs_.canvasRect.width / inputs_.canvasRect.height;
    // A main segment is cropped by the canvas itself, so the canvas aspect takes the place of the
    // clip's own window aspect.
    visible = std::min(1.0, canvasAspect / mediaAspect(assets(), placement.segment.assetId));
    if (visible >= 1) return false;
    reframe = placement.settings.reframe;
    frameWidth = frame.size.width;
    cropIsOverlayVideo_ = false;
    cropSourceTime_ = placement.timelineToSource(t);
  } else {
    return false;
  }
  // visible < 1 here, so the division below is safe; the factor makes the
  // picture follow the pointer one to one.
  cropItemId_ = *selection->id;
  cropStartCentre_ = panPositionAt(*reframe, cropSourceTime_);
  // The hidden width is frameWidth * (1 - visible) / visible, and dragging that far moves the
  // centre by 1. With visible 0.25 and a frame 300 wide, 900 pixels are hidden, so a 90 pixel drag
  // changes the centre by 0.1.
  cropFactor_ = (visible / (1 - visible)) / std::max(frameWidth, 1.0);
  return true;
}

void CanvasEditing::updateDrag(CanvasPoint point) {
  if (!dragMode_ || !inputs_.controller) return;
  const CanvasPoint p = toCanvas(point);
  if (*dragMode_ == CanvasDragMode::crop) {
    updateCrop(p);
    return;
  }
  if (!dragTarget_) return;
  const CanvasEditTarget& target = *dragTarget_;
  const CanvasItemFrame& f = target.frame;
  // Everything below starts from the frame and value at drag start, not from the last update, so
  // rounding and snapping do not add up over a drag.
  const CanvasPoint c0 = f.centre;
  const double W = inputs_.canvasRect.width;
  const double H = inputs_.canvasRect.height;
  const CanvasPoint cf{c0.x / W, c0.y / H};
  switch (*dragMode_) {
    case CanvasDragMode::rotate: {
      // The item turns by the angle the pointer has swept around the centre: grabbed at 90° and
      // now at 120°, it gains 30° before snapping.
      const double angle =
          snapRotation(f.rotation + degrees(std::atan2(p.y - c0.y, p.x - c0.x)) -
                       degrees(std::atan2(dragStart_.y - c0.y, dragStart_.x - c0.x)));
      target.apply(cf, target.value, angle, dragKey_);
      readout_ = fmt::format("{}°", std::lround(angle));
      break;
    }
    case CanvasDragMode::scale: {
      // The floor of 1 pixel avoids dividing by zero when the drag starts on the centre.
      const double d0 = std::max(std::hypot(dragStart_.x - c0.x, dragStart_.y - c0.y), 1.0);
      // The value grows with the pointer's distance from the centre: 0.4 grabbed at 100 pixels
      // becomes 0.6 at 150, then is held between min and max.
      const double v = std::clamp(target.value * std::hypot(p.x - c0.x, p.y - c0.y) / d0,
                                  target.min, target.max);
      target.apply(cf, v, f.rotation, dragKey_);
      readout_ = target.format(v);
      break;
    }
    case CanvasDragMode::move: {
      const CanvasPoint proposed{c0.x + p.x - dragStart_.x, c0.y + p.y - dragStart_.y};
      GuideSnap snapped = snapToGuides(f, proposed, {W, H}, target.safeZone);
      target.apply({snapped.centre.x / W, snapped.centre.y / H}, target.value, f.rotation,
                   dragKey_);
      verticalGuides_ = std::move(snapped.verticalGuides);
      horizontalGuides_ = std::move(snapped.horizontalGuides);
      break;
    }
    // Handled before the switch; listed so that the switch names every mode.
    case CanvasDragMode::crop:
      break;
  }
}

void CanvasEditing::updateCrop(CanvasPoint p) {
  TimelineController& controller = *inputs_.controller;
  if (!cropItemId_) return;
  // Subtracted because pulling the picture to the right brings its left part into the window.
  const double centre = cropStartCentre_ - (p.x - dragStart_.x) * cropFactor_;
  if (cropIsOverlayVideo_) {
    // Looked up on each update, since the commit before it replaced the composition; if the clip
    // is gone, the update does nothing.
    const auto found = findItemById(controller.composition(), *cropItemId_);
    if (!found || !std::holds_alternative<const VideoClip*>(*found)) return;
    VideoClip clip = *std::get<const VideoClip*>(*found);
    if (!clip.reframe) return;
    clip.reframe = clip.reframe->setKeyframe(cropSourceTime_, centre);
    updateItem(controller, clip, dragKey_);
  } else {
    SegmentSettings settings = controller.composition().segmentSettings(*cropItemId_);
    if (!settings.reframe) return;
    settings.reframe = settings.reframe->setKeyframe(cropSourceTime_, centre);
    controller.commit(controller.composition().withSegmentSettings(*cropItemId_, settings),
                      dragKey_);
  }
  readout_ = fmt::format("{}%", std::lround(std::clamp(centre, 0.0, 1.0) * 100));
}

// Commits nothing itself, as updateDrag has already committed each step. The crop fields keep
// their values, but updateDrag reads them only in crop mode, which beginCrop has to set up anew.
void CanvasEditing::endDrag() {
  if (inputs_.controller) inputs_.controller->setGestureKey(std::nullopt);
  dragMode_.reset();
  dragTarget_.reset();
  verticalGuides_.clear();
  horizontalGuides_.clear();
  readout_.reset();
}

}  // namespace tandrel
