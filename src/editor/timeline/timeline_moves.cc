/*
 * Turns a drag over the timeline's lanes into a landing place and then into an edit of the
 * composition. The drop-target functions map a pointer height or travel to a lane or a boundary;
 * the finish functions take that result, translate lane indexes into track ids, call the timeline
 * operations and report whether something changed. A lane index is a position in the span passed
 * in, so both steps need the same lane list. Trimming is separate: trimItemEdge returns an edited
 * copy, and commitEditedItem writes it through the controller.
 */
#include "editor/timeline/timeline_moves.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/db/row_records.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/timeline_lanes.h"
#include "preview/preview_sources.h"
#include "timeline/ops/caption_edits.h"
#include "timeline/ops/item_edit.h"
#include "timeline/ops/item_moves.h"
#include "timeline/ops/segment_tracks.h"
#include "timeline/ops/tracks.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

constexpr int64_t kMinItemMs = 200;
// The share of a lane's height at its top and bottom that offers a new
// track beside it.
constexpr double kBoundaryShare = 0.3;

std::optional<std::size_t> mainLaneIndex(std::span<const TimelineLane> lanes) {
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    if (lanes[i].isMain) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> laneTrackId(std::span<const TimelineLane> lanes, std::size_t lane) {
  if (lane >= lanes.size()) return std::nullopt;
  if (lanes[lane].isMain) return std::string(kMainTrackId);
  if (lanes[lane].track) return lanes[lane].track->id;
  return std::nullopt;
}

bool laneAcceptsVideo(const TimelineLane& lane, const TimelineTile& tile,
                      const std::map<std::string, MediaAsset>& assetsById) {
  // A track lane is judged by its own kind and lock alone; the tile's kind and asset count only
  // for the main lane.
  if (lane.track) return lane.track->kind == TrackKind::video && !lane.track->locked;
  if (lane.isMain) {
    return tile.kind == SelectionKind::video && !lane.locked && tile.assetId &&
           assetsById.contains(*tile.assetId);
  }
  return false;
}

LaneTarget segmentDropTarget(std::span<const TimelineLane> lanes, const TimelineTile& tile,
                             std::size_t sourceLane, double y,
                             const std::map<std::string, MediaAsset>& assetsById) {
  // Tested before the lane lookup, so the ruler gives boundary 0 whatever the source lane is.
  if (y < timeline_geometry::kRulerHeight) return {std::nullopt, 0};
  const auto lane = timeline_geometry::laneAt(lanes, y);
  if (!lane || *lane == sourceLane) return {};
  const std::size_t j = *lane;
  // Without a main lane, lanes.size() stands in: every lane then counts as lying above it, and
  // even the boundary after the last lane can be offered.
  const std::size_t main = mainLaneIndex(lanes).value_or(lanes.size());
  // The pointer's depth in the lane, 0 at its top and 1 at its bottom. Above the main lane, with a
  // lane 50 px high whose top is at 100, y = 110 gives 0.2 and the boundary above, y = 140 gives
  // 0.8 and the boundary below, and y = 125 gives 0.5 and the lane itself.
  const double f = (y - timeline_geometry::laneTop(lanes, j)) / lanes[j].height;
  // The edge bands come before laneAcceptsVideo, so a lane that refuses the tile can still offer a
  // new track beside it.
  if (f < kBoundaryShare && j <= main) return {std::nullopt, j};
  // For the main lane itself j + 1 <= main fails, so its lower band offers no boundary and falls
  // through to the lane test.
  if (f > 1 - kBoundaryShare && j + 1 <= main) return {std::nullopt, j + 1};
  if (laneAcceptsVideo(lanes[j], tile, assetsById)) return {j, std::nullopt};
  return {};
}

LaneTarget captionDropTarget(std::span<const TimelineLane> lanes, std::size_t sourceLane,
                             double y) {
  const auto first = std::find_if(lanes.begin(), lanes.end(),
                                  [](const TimelineLane& lane) { return lane.isCaption(); });
  if (first == lanes.end()) return {};
  const auto c = std::size_t(first - lanes.begin());
  // Alone in its lane: a new lane would only rename the lane it has.
  const bool alone = sourceLane < lanes.size() && lanes[sourceLane].tiles.size() <= 1;
  if (y < timeline_geometry::kRulerHeight) {
    if (sourceLane == c && alone) return {};
    return {std::nullopt, c};
  }
  const auto lane = timeline_geometry::laneAt(lanes, y);
  if (!lane) return {};
  const std::size_t j = *lane;
  const double f = (y - timeline_geometry::laneTop(lanes, j)) / lanes[j].height;
  // Comes before the source lane test below, so a line that shares the first caption lane with
  // others can be pulled out of it by moving within that same lane.
  if (j == c && f < kBoundaryShare) {
    if (j == sourceLane && alone) return {};
    return {std::nullopt, c};
  }
  if (j == sourceLane) return {};
  const TimelineLane& target = lanes[j];
  if (target.isCaption()) return {j, std::nullopt};
  if (target.track && target.track->kind != TrackKind::audio && !target.locked) {
    return {j, std::nullopt};
  }
  return {};
}

// Walks lane by lane, with u as the travel still left, measured from the middle of the current
// lane. With lanes 40 px high, lane 1 as source and dy = 65: 65 > 20 moves to lane 2 and leaves
// 25, 25 > 20 moves to lane 3 and leaves -15, and there it stops. Exactly half a lane does not
// move on, and the first and last lanes bound the walk.
std::size_t halfLaneTarget(std::span<const TimelineLane> lanes, std::size_t sourceLane, double dy) {
  if (sourceLane >= lanes.size()) return sourceLane;
  std::size_t lane = sourceLane;
  double u = dy;
  while (u < -lanes[lane].height / 2 && lane > 0) {
    --lane;
    u += lanes[lane].height;
  }
  while (u > lanes[lane].height / 2 && lane + 1 < lanes.size()) {
    ++lane;
    u -= lanes[lane].height;
  }
  return lane;
}

int newTrackIndex(std::span<const TimelineLane> lanes, const ReelComposition& composition,
                  std::size_t boundary) {
  // Matches by id. A track that the composition doesn't have yields the size of the list, as found
  // is then the end.
  const auto indexOf = [&](const Track& track) {
    const auto& tracks = composition.tracks.items();
    const auto found = std::find_if(tracks.begin(), tracks.end(),
                                    [&](const Track& t) { return t.id == track.id; });
    return int(found - tracks.begin());
  };
  // Lanes run from top to bottom while track indexes grow upward, so "just above" is one index
  // higher: if the lane below the boundary shows track 2, the new track gets index 3.
  if (boundary < lanes.size() && lanes[boundary].track) {
    return indexOf(*lanes[boundary].track) + 1;
  }
  // Searches upward from the boundary, past lanes without a track. Taking the found track's own
  // index puts the new one in its place and so directly beneath it.
  for (std::size_t i = std::min(boundary, lanes.size()); i > 0; --i) {
    if (lanes[i - 1].track) return indexOf(*lanes[i - 1].track);
  }
  return 0;
}

std::string newTrackId(const ReelComposition& composition,
                       const std::function<int64_t()>& epochMicros) {
  // An empty function falls back to the system clock.
  int64_t micros = epochMicros ? epochMicros() : epochMicrosNow();
  const auto taken = [&](const std::string& id) {
    return std::any_of(composition.tracks.begin(), composition.tracks.end(),
                       [&](const Track& t) { return t.id == id; });
  };
  // With track-100 and track-101 taken, a clock value of 100 ends at track-102. The loop ends
  // because the composition holds a finite number of tracks.
  std::string id = "track-" + std::to_string(micros);
  while (taken(id)) id = "track-" + std::to_string(++micros);
  return id;
}

int64_t epochMicrosNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool finishSegmentMove(TimelineController& controller, const TimelineTile& tile,
                       std::span<const TimelineLane> lanes, std::size_t sourceLane,
                       const LaneTarget& target, int64_t startMs,
                       const std::map<std::string, MediaAsset>& assetsById,
                       const std::function<std::string()>& makeTrackId) {
  if (!tile.id) return false;
  std::optional<TrackDropTarget> destination;
  if (target.boundary) {
    destination = TrackDropTarget::newTrackAt(
        newTrackIndex(lanes, controller.composition(), *target.boundary));
  } else if (target.lane && *target.lane != sourceLane) {
    // A caption lane or an index past the end has no track id; destination then stays empty and
    // the move is refused below.
    if (const auto trackId = laneTrackId(lanes, *target.lane)) {
      destination = TrackDropTarget::track(*trackId);
    }
  }
  if (!destination) return false;
  const auto moved =
      moveSegmentToTrack(controller, *tile.id, *destination, mediaFactsOf(assetsById),
                         "drag-" + *tile.id, makeTrackId, startMs);
  if (!moved) return false;
  // Selects the result of the move rather than tile.id, since the segment may have become another
  // kind of item on its new track.
  controller.select(*moved);
  return true;
}

bool finishItemMove(TimelineController& controller, const std::string& itemId,
                    std::span<const TimelineLane> lanes, std::size_t sourceLane,
                    std::optional<std::size_t> dropLane) {
  if (!dropLane || *dropLane == sourceLane || *dropLane >= lanes.size()) return false;
  const TimelineLane& lane = lanes[*dropLane];
  if (!lane.track) return false;
  const ReelComposition& composition = controller.composition();
  const auto item = findItemById(composition, itemId);
  if (!item) return false;
  // Checks the span the item has in the composition now, so a new start from the same gesture
  // counts only if it was committed before this call.
  if (!isTrackFree(composition, lane.track->id, itemStart(*item), itemEnd(*item), itemId)) {
    return false;
  }
  return retimeItem(controller, itemId, "drag-" + itemId, std::nullopt, lane.track->id);
}

bool finishCaptionMove(TimelineController& controller, const std::string& lineId,
                       std::span<const TimelineLane> lanes, std::size_t sourceLane,
                       const LaneTarget& target, const std::string& key) {
  // The boundary's position is not passed on: captionDropTarget offers just the one above the
  // first caption lane, so std::nullopt is enough to ask for a new lane.
  if (target.boundary) return moveCaptionLineToTrack(controller, lineId, std::nullopt, key);
  if (!target.lane || *target.lane == sourceLane || *target.lane >= lanes.size()) return false;
  const TimelineLane& lane = lanes[*target.lane];
  if (lane.captionKey) return moveCaptionLineToTrack(controller, lineId, *lane.captionKey, key);
  if (!lane.track) return false;
  return captionLineToText(controller, lineId, key, lane.track->id).has_value();
}

// Visits the pointer held by the item, which must not be null, and changes a copy. The composition
// stays as it is until the caller commits the result.
std::optional<EditedItem> trimItemEdge(const ItemRef& item, SegmentEdge edge, int64_t d) {
  const bool left = edge == SegmentEdge::start;
  return std::visit(
      [&](const auto* it) -> std::optional<EditedItem> {
        using T = std::decay_t<decltype(*it)>;
        T next = *it;
        // Image and text overlays store a start and an end, the other kinds a start and a
        // duration, so the two groups need different arithmetic.
        if constexpr (std::is_same_v<T, ImageOverlay> || std::is_same_v<T, TextOverlay>) {
          if (left) {
            // The upper bound is itself kept at 0 or more, because std::clamp is undefined when it
            // lies below the lower bound. An overlay from 1000 to 2000 trimmed by 900 would start
            // at 1900 and is held at 1800.
            next.start =
                std::clamp(next.start + d, int64_t{0}, std::max<int64_t>(next.end - kMinItemMs, 0));
          } else {
            // The same overlay with its right edge moved by -900 would end at 1100 and is held at
            // 1200.
            next.end = std::max(next.start + kMinItemMs, next.end + d);
          }
        } else {
          if (left) {
            if constexpr (std::is_same_v<T, AudioClip>) {
              if (!next.remixPieces.empty()) return std::nullopt;
              next.sourceOffset = std::max<int64_t>(next.sourceOffset + d, 0);
            }
            if constexpr (std::is_same_v<T, VideoClip>) {
              // The delta is timeline time but sourceIn counts source time, hence the speed: 300
              // ms at speed 2 skip 600 ms of the source.
              next.sourceIn = std::max<int64_t>(
                  next.sourceIn + int64_t(std::llround(double(d) * next.speed)), 0);
            }
            // Away from the limits, start and duration change by opposite amounts, which keeps the
            // right edge in place: a start of 1000 and a duration of 2000 trimmed by 500 become
            // 1500 and 1500.
            next.start = std::max<int64_t>(next.start + d, 0);
            next.duration = std::max(next.duration - d, kMinItemMs);
          } else {
            next.duration = std::max(next.duration + d, kMinItemMs);
          }
        }
        return EditedItem(std::move(next));
      },
      item);
}

void commitEditedItem(TimelineController& controller, const EditedItem& item,
                      const std::optional<std::string>& key,
                      const SourceDurationLookup& sourceDuration) {
  // The visitor passes the concrete type on, so a type added to EditedItem also needs a
  // commitItemEdit that takes it.
  std::visit([&](const auto& edited) { commitItemEdit(controller, edited, key, sourceDuration); },
             item);
}

}  // namespace tandrel
