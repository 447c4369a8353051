/*
 * Turns one pointer drag on a timeline tile into edits of the reel. begin() picks the kind of
 * gesture from the tool, the tile and the part pressed, update() applies the movement so far, and
 * finish() commits what had to wait for the release before cancel() clears up. Most kinds commit
 * at each update under one key, while a main segment's move only records a drop target until the
 * release. Distances are measured from the press, so each step is worked out against either the
 * times at the press or the amount already applied.
 */
#include "editor/timeline/timeline_gestures.h"

#include <algorithm>

#include "audio/source_duration.h"
#include "core/db/row_records.h"
#include "editor/timeline/timeline_geometry.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/caption_edits.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/ops/caption_trim.h"
#include "timeline/ops/item_moves.h"
#include "timeline/ops/segment_bounds.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace tg = timeline_geometry;

namespace {

bool isMainSegment(const TimelineTile& tile) {
  return tile.kind == SelectionKind::segment && tile.id.has_value();
}

std::span<const TimelineLane> lanesOf(const TileGestureInputs& in) {
  if (!in.lanes) return {};
  return *in.lanes;
}

const std::map<std::string, MediaAsset>& assetsOf(const TileGestureInputs& in) {
  // Static because a reference to it is returned and durationLookup() keeps that reference.
  static const std::map<std::string, MediaAsset> none;
  return in.assets ? *in.assets : none;
}

SourceDurationLookup durationLookup(const TileGestureInputs& in) {
  // The lookup holds a reference to the assets map and not a copy, so it must not outlive the map.
  return [&assets = assetsOf(in)](const std::string& assetId) {
    return lookupSourceDurationMs(assets, assetId);
  };
}

// The current span of the tile's thing: a segment's placement, an item, a
// caption line; none once it is gone.
std::optional<std::pair<int64_t, int64_t>> currentSpan(const TileGestureInputs& in,
                                                       const TimelineTile& tile) {
  if (!tile.id) return std::nullopt;
  // Read from the controller at each step, since tile_ still holds the times of the press while
  // earlier steps have already moved the thing itself.
  const TimelineController& controller = *in.controller;
  switch (tile.kind) {
    case SelectionKind::segment: {
      const PlacedSegment* placement = controller.layout().placementOf(*tile.id);
      if (!placement) return std::nullopt;
      return std::pair(placement->startMs, placement->endMs());
    }
    case SelectionKind::captions: {
      const auto layout = captionLayoutFor(controller, *tile.id);
      if (!layout) return std::nullopt;
      return std::pair(layout->start, layout->end);
    }
    default: {
      const auto item = findItemById(controller.composition(), *tile.id);
      if (!item) return std::nullopt;
      return std::pair(itemStart(*item), itemEnd(*item));
    }
  }
}

}  // namespace

TileMode tileModeOf(TrimTool tool, const TimelineTile& tile, const TimelineLane& lane) {
  if (lane.locked) return TileMode::none;
  const bool segment = isMainSegment(tile);
  // Tested before the moves, so the slip tool on a draggable video or audio tile slips it. A tile
  // that a tool does not suit falls through to a move: a text tile under the slide tool gives
  // itemMove if it is draggable.
  if (tool == TrimTool::slip &&
      (segment || tile.kind == SelectionKind::video || tile.kind == SelectionKind::audio)) {
    return TileMode::slip;
  }
  if (tool == TrimTool::slide && segment) return TileMode::slide;
  if (tile.draggable) return TileMode::itemMove;
  if (segment) return TileMode::segmentMove;
  return TileMode::none;
}

TileHandles tileHandlesOf(TrimTool tool, const TimelineTile& tile, const TimelineLane& lane,
                          bool selected) {
  if (lane.locked) return TileHandles::none;
  if (tool == TrimTool::select) {
    return selected && tileOffersHandles(tile, lane) ? TileHandles::trim : TileHandles::none;
  }
  if (tool == TrimTool::ripple || tool == TrimTool::roll) {
    return isMainSegment(tile) ? TileHandles::edit : TileHandles::none;
  }
  return TileHandles::none;
}

TilePart tilePartAt(TileHandles handles, double boxX, double boxWidth, double x) {
  if (handles == TileHandles::none) return TilePart::body;
  // For a box 100 wide at 40, x = 45 gives 5 and the start handle, and x = 133 gives 93, at or
  // past 92, and the end handle. x is not checked against the box: anything left of it counts as
  // the start.
  const double into = x - boxX;
  const bool nearStart = into < kHandleWidth;
  const bool nearEnd = into >= boxWidth - kHandleWidth;
  // A tile narrower than two handles: the nearer edge.
  if (nearStart && nearEnd)
    return into < boxWidth / 2 ? TilePart::startHandle : TilePart::endHandle;
  if (nearStart) return TilePart::startHandle;
  if (nearEnd) return TilePart::endHandle;
  return TilePart::body;
}

void selectTile(TimelineController& controller, const TimelineTile& tile, bool toggle,
                bool keepIfSelected) {
  const SelectedItem item = tile.selectedItem();
  if (toggle) {
    toggleSelection(controller, item);
    return;
  }
  // Selecting again would replace a multiple selection, and begin() reads the selection right
  // afterwards to find what moves along.
  if (keepIfSelected && isSelected(controller, item)) return;
  controller.select(item);
}

// cancel() calls into the controller while a gesture is active, so the controller must still exist
// at that point.
TileGesture::~TileGesture() { cancel(); }

bool TileGesture::begin(const TileGestureInputs& in, std::size_t lane, const TimelineTile& tile,
                        TilePart part, double pointerY, bool toggle) {
  // Ends a running gesture even when the new one is then refused. The checks up to the kind test
  // store nothing, so a false return leaves the gesture idle.
  cancel();
  if (!in.controller || lane >= lanesOf(in).size() || !tile.id) return false;
  TimelineController& controller = *in.controller;
  const TimelineLane& onLane = lanesOf(in)[lane];
  const std::string& id = *tile.id;
  Kind kind = Kind::none;
  if (part != TilePart::body) {
    // The handles are worked out again here, so a handle part on a tile that offers none leaves
    // the kind at none and begin() returns false.
    const TileHandles handles =
        tileHandlesOf(in.tool, tile, onLane, isSelected(controller, tile.selectedItem()));
    if (handles == TileHandles::trim) kind = Kind::trim;
    if (handles == TileHandles::edit)
      kind = in.tool == TrimTool::ripple ? Kind::ripple : Kind::roll;
  } else {
    switch (tileModeOf(in.tool, tile, onLane)) {
      case TileMode::slip:
        kind = Kind::slip;
        break;
      case TileMode::slide:
        kind = Kind::slide;
        break;
      case TileMode::itemMove:
        kind = Kind::itemMove;
        break;
      case TileMode::segmentMove:
        kind = Kind::segmentMove;
        break;
      case TileMode::none:
        break;
    }
  }
  if (kind == Kind::none) return false;

  kind_ = kind;
  controller_ = &controller;
  tile_ = tile;
  atStart_ = part == TilePart::startHandle;
  switch (kind) {
    case Kind::itemMove:
    case Kind::segmentMove: {
      // Must come before selectedItems() is read below, because selecting the tile can change
      // which other items are selected.
      selectTile(controller, tile, toggle, true);
      key_ = "drag-" + id;
      dragItemId_ = id;
      dragStartMs_ = tile.startMs;
      dragSourceLane_ = lane;
      dragPointerY_ = pointerY;
      for (const SelectedItem& other : selectedItems(controller)) {
        if (!other.id || *other.id == id) continue;
        // The starts at the press are kept, and moveItem() shifts from them. Selected things that
        // findItemById() does not find stay out of the joint move.
        if (const auto item = findItemById(controller.composition(), *other.id)) {
          otherSelectedStarts_.emplace_back(*other.id, itemStart(*item));
        }
      }
      break;
    }
    case Kind::trim:
      key_ = "trim-" + id;
      edgeStartMs_ = atStart_ ? tile.startMs : tile.endMs;
      break;
    case Kind::ripple:
    case Kind::roll:
      key_ = "trim-" + std::string(nameOf(in.tool)) + "-" + id;
      edgeStartMs_ = atStart_ ? tile.startMs : tile.endMs;
      break;
    case Kind::slip:
    case Kind::slide:
      selectTile(controller, tile, toggle, true);
      key_ = "trim-" + std::string(nameOf(in.tool)) + "-" + id;
      break;
    case Kind::none:
      break;
  }
  controller.setGestureKey(key_);
  return true;
}

int64_t TileGesture::snap(const TileGestureInputs& in, int64_t ms, bool modifier) const {
  if (!in.snaps) return ms;
  // A copy, because the inputs are const and the modifier belongs to this step alone.
  SnapContext context = in.snap;
  context.modifierHeld = modifier;
  return snapTime(*in.snaps, context, ms, tile_.id);
}

void TileGesture::update(const TileGestureInputs& in, double dx, double dy, bool snapModifier) {
  // After a switch to another controller the steps are ignored, since the tile and the key belong
  // to the first one.
  if (!active() || in.controller != controller_) return;
  switch (kind_) {
    case Kind::itemMove:
      dragDx_ = dx;
      dragDy_ = dy;
      moveItem(in, snapModifier);
      break;
    case Kind::segmentMove:
      dragDx_ = dx;
      dragDy_ = dy;
      // Nothing is committed during the drag: the canvas draws the tile displaced, and finish()
      // uses the last target and distance.
      draggingTileId_ = tile_.id;
      target_ = segmentDropTarget(lanesOf(in), tile_, dragSourceLane_, dragPointerY_ + dragDy_,
                                  assetsOf(in));
      break;
    case Kind::trim:
      edgeDx_ = dx;
      trimEdge(in, snapModifier);
      break;
    case Kind::ripple:
    case Kind::roll:
      edgeDx_ = dx;
      editEdge(in, snapModifier);
      break;
    case Kind::slip:
    case Kind::slide:
      edgeDx_ = dx;
      slipOrSlide(in);
      break;
    case Kind::none:
      break;
  }
}

void TileGesture::moveItem(const TileGestureInputs& in, bool snapModifier) {
  TimelineController& controller = *controller_;
  const std::string& id = *dragItemId_;
  const auto span = currentSpan(in, tile_);
  if (!span) return;
  const int64_t length = span->second - span->first;
  // Counted from the start at the press, not from the current one, so a snap in one step does not
  // add up in the next. A start of 2000 dragged 90 px at 60 px/s gives 3500.
  const int64_t candidate =
      std::max<int64_t>(dragStartMs_ + tg::msAt(dragDx_, in.snap.pixelsPerSecond), 0);
  int64_t start = snap(in, candidate, snapModifier);
  // The start edge has priority and the end is tried only when the start did not snap. With length
  // 1000 and candidate 3500, an end snapped from 4500 to 4560 puts the start at 3560.
  if (start == candidate) {
    const int64_t end = snap(in, candidate + length, snapModifier);
    if (end != candidate + length) start = std::max<int64_t>(end - length, 0);
  }
  if (tile_.kind == SelectionKind::captions) {
    // A caption line moves alone: this branch returns before the other selected items are
    // considered. The time is committed now, and the lane in target_ waits for finish().
    if (start != span->first) moveCaptionLine(controller, id, start, key_);
    target_ = captionDropTarget(lanesOf(in), dragSourceLane_, dragPointerY_ + dragDy_);
    return;
  }
  if (otherSelectedStarts_.empty()) {
    if (start != span->first) retimeItem(controller, id, key_, start);
    if (tile_.kind == SelectionKind::video) {
      target_ = segmentDropTarget(lanesOf(in), tile_, dragSourceLane_, dragPointerY_ + dragDy_,
                                  assetsOf(in));
    } else {
      target_ = {halfLaneTarget(lanesOf(in), dragSourceLane_, dragDy_), std::nullopt};
    }
    return;
  }
  // The starts at the press go with the whole shift since then, so repeated updates do not
  // accumulate. No drop target is set, so a joint move changes times and finish() adds nothing to
  // it.
  std::vector<std::pair<std::string, int64_t>> starts;
  starts.reserve(otherSelectedStarts_.size() + 1);
  starts.emplace_back(id, dragStartMs_);
  starts.insert(starts.end(), otherSelectedStarts_.begin(), otherSelectedStarts_.end());
  if (start != span->first) moveItems(controller, starts, start - dragStartMs_, key_);
}

void TileGesture::trimEdge(const TileGestureInputs& in, bool snapModifier) {
  TimelineController& controller = *controller_;
  const std::string& id = *tile_.id;
  const auto span = currentSpan(in, tile_);
  if (!span) return;
  const int64_t target =
      snap(in, edgeStartMs_ + tg::msAt(edgeDx_, in.snap.pixelsPerSecond), snapModifier);
  // The target is absolute but the edit takes a difference, so it is measured from where the edge
  // is now. An end pressed at 5000 and dragged to 6500, with 6200 reached so far, gives 300. An
  // edge held back by a limit is tried again from its real place.
  const int64_t delta = target - (atStart_ ? span->first : span->second);
  if (delta == 0) return;
  const SegmentEdge edge = atStart_ ? SegmentEdge::start : SegmentEdge::end;
  if (tile_.kind == SelectionKind::segment) {
    trimSegment(controller, id, edge, delta, durationLookup(in), key_);
  } else if (tile_.kind == SelectionKind::captions) {
    trimCaptionLine(controller, id, atStart_, target, key_);
  } else if (const auto item = findItemById(controller.composition(), id)) {
    if (const auto edited = trimItemEdge(*item, edge, delta)) {
      commitEditedItem(controller, *edited, key_, durationLookup(in));
    }
  }
}

void TileGesture::editEdge(const TileGestureInputs& in, bool snapModifier) {
  TimelineController& controller = *controller_;
  const std::string& id = *tile_.id;
  const int64_t moved = tg::msAt(edgeDx_, in.snap.pixelsPerSecond);
  // A ripple of the start edge follows the pointer without snapping; the other edge edits snap the
  // edge's time at the press plus the movement.
  const int64_t delta = kind_ == Kind::ripple && atStart_
                            ? moved
                            : snap(in, edgeStartMs_ + moved, snapModifier) - edgeStartMs_;
  if (delta == edgeAppliedMs_) return;
  // These edits take increments: with 300 ms applied and 500 wanted, the step is 200.
  const int64_t step = delta - edgeAppliedMs_;
  bool applied = false;
  if (kind_ == Kind::ripple) {
    applied = setSegmentBounds(controller, id, atStart_ ? SegmentEdge::start : SegmentEdge::end,
                               step, durationLookup(in), key_);
  } else if (!atStart_) {
    applied = rollCutAfter(controller, id, step, durationLookup(in), key_);
  } else {
    const auto& placements = controller.layout().placements;
    const auto at = std::find_if(placements.begin(), placements.end(),
                                 [&](const PlacedSegment& p) { return p.segment.id == id; });
    // Rolling the start edge moves the cut after the previous segment. The first segment has no
    // such cut, so nothing is applied.
    if (at != placements.end() && at != placements.begin()) {
      applied = rollCutAfter(controller, std::prev(at)->segment.id, step, durationLookup(in), key_);
    }
  }
  // A refused step is not counted, so the edge stays under the pointer's
  // way back.
  if (applied) edgeAppliedMs_ = delta;
}

void TileGesture::slipOrSlide(const TileGestureInputs& in) {
  TimelineController& controller = *controller_;
  const std::string& id = *tile_.id;
  const int64_t d = tg::msAt(edgeDx_, in.snap.pixelsPerSecond);
  if (d == edgeAppliedMs_) return;
  // Counted like the steps of editEdge(), but without snapping. A refused step stays uncounted and
  // is part of the next difference.
  const int64_t step = d - edgeAppliedMs_;
  bool applied = false;
  if (kind_ == Kind::slide) {
    applied = slideSegment(controller, id, step, durationLookup(in), key_);
  } else if (tile_.kind == SelectionKind::segment) {
    applied = slipSegment(controller, id, step, durationLookup(in), key_);
  } else {
    // Stays empty for anything but a video with an asset, so slipItem() then gets no source
    // length.
    std::optional<int64_t> duration;
    if (tile_.kind == SelectionKind::video && tile_.assetId) {
      duration = lookupSourceDurationMs(assetsOf(in), *tile_.assetId);
    }
    applied = slipItem(controller, id, step, duration, key_);
  }
  if (applied) edgeAppliedMs_ = d;
}

void TileGesture::finish(const TileGestureInputs& in, bool snapModifier) {
  if (!active()) return;
  if (in.controller == controller_) {
    TimelineController& controller = *controller_;
    const std::string id = *tile_.id;
    if (kind_ == Kind::itemMove && tile_.kind == SelectionKind::captions) {
      finishCaptionMove(controller, id, lanesOf(in), dragSourceLane_, target_, key_);
    } else if (kind_ == Kind::itemMove && otherSelectedStarts_.empty()) {
      if (tile_.kind == SelectionKind::video) {
        // Earlier updates have already retimed the video, so its current start is passed on, not
        // the one at the press.
        if (const auto item = findItemById(controller.composition(), id)) {
          finishSegmentMove(controller, tile_, lanesOf(in), dragSourceLane_, target_,
                            itemStart(*item), assetsOf(in), in.makeTrackId);
        }
      } else {
        finishItemMove(controller, id, lanesOf(in), dragSourceLane_, target_.lane);
      }
    } else if (kind_ == Kind::segmentMove) {
      const int64_t newStart =
          snap(in, std::max<int64_t>(tile_.startMs + tg::msAt(dragDx_, in.snap.pixelsPerSecond), 0),
               snapModifier);
      // A target on the segment's own lane is not a change of lane. With the main magnet on, such
      // a drop changes nothing; with it off, the segment shifts by the difference in start.
      const bool elsewhere = target_.boundary || (target_.lane && *target_.lane != dragSourceLane_);
      if (!elsewhere) {
        if (!in.mainMagnet && newStart != tile_.startMs) {
          moveSegmentInGaps(controller, id, newStart - tile_.startMs, key_);
        }
      } else {
        finishSegmentMove(controller, tile_, lanesOf(in), dragSourceLane_, target_, newStart,
                          assetsOf(in), in.makeTrackId);
      }
    }
  }
  // Comes after the commits, which still need key_ and the controller. It also runs when the
  // controller has changed, to drop the gesture.
  cancel();
}

void TileGesture::cancel() {
  // The key is taken back only while it is still this gesture's, so a key set by someone else
  // meanwhile stays. When idle, controller_ is null and a second call does nothing.
  if (controller_ && controller_->gestureKey() == key_) controller_->setGestureKey(std::nullopt);
  clear();
}

void TileGesture::clear() {
  // The tile, the edge side and the press's lane, height and start keep their old values; begin()
  // sets those its kind reads.
  kind_ = Kind::none;
  controller_ = nullptr;
  key_.clear();
  dragItemId_.reset();
  dragDx_ = dragDy_ = 0;
  otherSelectedStarts_.clear();
  target_ = {};
  draggingTileId_.reset();
  edgeDx_ = 0;
  edgeStartMs_ = 0;
  edgeAppliedMs_ = 0;
}

std::optional<std::size_t> TileGesture::dropLane() const {
  if (target_.lane && *target_.lane != dragSourceLane_) return target_.lane;
  return std::nullopt;
}

}  // namespace tandrel
