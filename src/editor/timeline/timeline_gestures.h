#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "editor/timeline/timeline_lanes.h"
#include "editor/timeline/timeline_moves.h"
#include "editor/timeline/timeline_snap.h"
#include "editor/timeline/trim_tool.h"

namespace tandrel {

class TimelineController;
struct MediaAsset;

// What a drag on a tile's body does, decided from the tool and the tile.
enum class TileMode { none, slip, slide, itemMove, segmentMove };
TileMode tileModeOf(TrimTool tool, const TimelineTile& tile, const TimelineLane& lane);

// The handles a tile shows: the select tool's white trim handles on a
// selected trimmable tile, the ripple and roll tools' amber ones on every
// unlocked main segment.
enum class TileHandles { none, trim, edit };
TileHandles tileHandlesOf(TrimTool tool, const TimelineTile& tile, const TimelineLane& lane,
                          bool selected);

// Where on a tile the pointer is: its body or one of its 8-px handles.
enum class TilePart { body, startHandle, endHandle };
inline constexpr double kHandleWidth = 8;
// x and the box's left edge in the same coordinates.
TilePart tilePartAt(TileHandles handles, double boxX, double boxWidth, double x);

// Selects a tile: toggles it while Shift or Control is held; else keeps a
// selected tile when asked to, or selects it with its group.
void selectTile(TimelineController& controller, const TimelineTile& tile, bool toggle,
                bool keepIfSelected = false);

// What a tile gesture reads at each step. The lanes are those of the
// current snapshot: a commit may rebuild them in the middle of a step, so
// they are read through the vector each time.
struct TileGestureInputs {
  TimelineController* controller = nullptr;
  const std::vector<TimelineLane>* lanes = nullptr;
  const SnapCandidates* snaps = nullptr;
  SnapContext snap;  // modifierHeld is given per step
  const std::map<std::string, MediaAsset>* assets = nullptr;
  TrimTool tool = TrimTool::select;
  bool mainMagnet = true;
  std::function<std::string()> makeTrackId;
};

// One drag on a tile, from its start (past the drag threshold) to its
// release or cancel: item and segment moves, trims, ripple, roll, slip and
// slide. The controller's gesture key is the gesture's coalescing key from
// start to end, so a drag is one undo step however slow.
class TileGesture {
 public:
  enum class Kind { none, itemMove, segmentMove, trim, ripple, roll, slip, slide };

  ~TileGesture();

  // Starts a gesture on a tile (a copy: the lanes may be rebuilt) of
  // lanes[lane] (pointerY: the lanes-area height of the press). toggle:
  // Shift or Control is held. False when the tile offers no gesture there.
  bool begin(const TileGestureInputs& in, std::size_t lane, const TimelineTile& tile, TilePart part,
             double pointerY, bool toggle);
  // The pointer moved (dx, dy) from the press.
  void update(const TileGestureInputs& in, double dx, double dy, bool snapModifier);
  // Release: applies what waits for it (a segment's move, a lane change).
  void finish(const TileGestureInputs& in, bool snapModifier);
  // Drops the gesture; the commits made stay.
  void cancel();

  bool active() const { return kind_ != Kind::none; }
  Kind kind() const { return kind_; }
  // What the canvas shows of it: the tile drawn displaced, the lane it
  // would land in (never its own), the boundary of a new track.
  const std::optional<std::string>& draggingTileId() const { return draggingTileId_; }
  double dragDx() const { return dragDx_; }
  double dragDy() const { return dragDy_; }
  std::optional<std::size_t> dropLane() const;
  std::optional<std::size_t> newLaneBoundary() const { return target_.boundary; }

 private:
  void clear();
  void moveItem(const TileGestureInputs& in, bool snapModifier);
  void trimEdge(const TileGestureInputs& in, bool snapModifier);
  void editEdge(const TileGestureInputs& in, bool snapModifier);
  void slipOrSlide(const TileGestureInputs& in);
  int64_t snap(const TileGestureInputs& in, int64_t ms, bool modifier) const;

  Kind kind_ = Kind::none;
  TimelineController* controller_ = nullptr;
  TimelineTile tile_;
  std::string key_;
  bool atStart_ = false;
  // Moves.
  std::optional<std::string> dragItemId_;
  int64_t dragStartMs_ = 0;
  std::size_t dragSourceLane_ = 0;
  double dragDx_ = 0;
  double dragDy_ = 0;
  double dragPointerY_ = 0;
  std::vector<std::pair<std::string, int64_t>> otherSelectedStarts_;
  LaneTarget target_;
  std::optional<std::string> draggingTileId_;
  // Trims, ripple, roll, slip and slide.
  double edgeDx_ = 0;
  int64_t edgeStartMs_ = 0;
  int64_t edgeAppliedMs_ = 0;
};

}  // namespace tandrel
