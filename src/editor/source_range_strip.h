#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "timeline/reel_segment.h"

namespace tandrel {

// What a horizontal drag over the strip does.
enum class StripDrag { none, scrub, trimStart, trimEnd };

// The pointer's cursor over the strip area.
enum class StripCursor { precise, resizeLeftRight };

// The view of one source video on the clipping screen's strip: its zoom
// (1 shows the whole source, up to 200), the source time at the left edge,
// and the gestures that pick, scrub and trim the reel's segments of that
// source. Times are ms of the source; positions are pixels from the strip
// area's left edge. Main thread only; no toolkit.
class SourceRangeStrip {
 public:
  static constexpr double kMinZoom = 1.0;
  static constexpr double kMaxZoom = 200.0;
  // How near (in pixels) to an edge of the selected segment a press trims.
  static constexpr double kEdgeReach = 7;
  static constexpr int64_t kMinSegmentMs = 300;

  // The word snapping of the clipping screen: the time a dragged edge lands
  // on, given the pointer's time and whether it is the start edge.
  using Snapper = std::function<int64_t(int64_t timeMs, bool isStart)>;

  struct Actions {
    std::function<void(int64_t)> seek;
    std::function<void(const std::string& id)> onSelect;
    std::function<void(const std::string& id, int64_t startMs, int64_t endMs)> onTrim;
    Snapper snapper;  // empty: no snapping
  };

  SourceRangeStrip() = default;
  explicit SourceRangeStrip(Actions actions) : actions_(std::move(actions)) {}

  // Another length (another source) returns to zoom 1 at offset 0.
  void setSourceLength(int64_t lengthMs);
  void setSegments(std::vector<ReelSegment> segments) { segments_ = std::move(segments); }
  void setSelectedId(std::optional<std::string> id) { selectedId_ = std::move(id); }
  void setActions(Actions actions) { actions_ = std::move(actions); }
  void setSnapper(Snapper snapper) { actions_.snapper = std::move(snapper); }
  // The strip area's width, at least 1.
  void setWidth(double width);

  int64_t sourceLengthMs() const { return lengthMs_; }
  double zoom() const { return zoom_; }
  int64_t offsetMs() const { return offsetMs_; }
  double width() const { return width_; }
  StripDrag drag() const { return drag_; }
  StripCursor cursor() const { return cursor_; }
  const std::vector<ReelSegment>& segments() const { return segments_; }
  const std::optional<std::string>& selectedId() const { return selectedId_; }

  // The source time across the width: length / zoom rounded, at least 1 s,
  // never more than the length.
  int64_t visibleSpanMs() const;
  // The largest offset: the last span ends at the source's end.
  int64_t maxOffsetMs() const;
  void setOffset(int64_t timeMs);
  int64_t timeAtX(double x) const;
  double xOfTime(int64_t timeMs) const;
  // Zoom limited to 1..200; the time under the anchor (default the middle)
  // stays under it unless the offset's limits stop it.
  void zoomTo(double zoom, std::optional<double> anchorX = std::nullopt);
  const ReelSegment* selectedSegment() const;
  const ReelSegment* segmentAt(double x) const;

  // A wheel turn at x, deltas in pixels: with the zoom modifier (Control or
  // Meta) it zooms about x, up (dy <= 0) in, down out; else it scrolls by
  // dx, or dy when dx is 0.
  void wheel(double x, double dx, double dy, bool zoomModifier);
  // The player's position: while zoomed and not dragging, a position
  // outside the view moves the view so it lands a tenth in. True when the
  // offset moved.
  bool follow(int64_t positionMs);
  // The pointer at x; true when the cursor changed.
  bool hover(double x);
  void tap(double x);
  void dragStart(double x);
  void dragUpdate(double x);
  void dragEnd() { drag_ = StripDrag::none; }

 private:
  int64_t clampOffset(int64_t timeMs) const;
  bool nearEdge(double x, int64_t edgeMs) const;
  void seek(int64_t timeMs) const;

  Actions actions_;
  int64_t lengthMs_ = 0;
  std::vector<ReelSegment> segments_;
  std::optional<std::string> selectedId_;
  double zoom_ = kMinZoom;
  int64_t offsetMs_ = 0;
  double width_ = 1;
  StripDrag drag_ = StripDrag::none;
  StripCursor cursor_ = StripCursor::precise;
};

}  // namespace tandrel
