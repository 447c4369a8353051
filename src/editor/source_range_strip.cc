/*
 * Maps a source's time onto a strip and turns pointer and wheel input into seeks, selections and
 * trims. Zoom and offset choose the visible span; timeAtX and xOfTime convert through them, so hit
 * tests and drags share one scale. dragStart picks trimming or scrubbing, and dragUpdate acts on
 * that choice. Segments are not changed here: the results go to the callbacks in actions_.
 */
#include "editor/source_range_strip.h"

#include <algorithm>
#include <cmath>

#include "timeline/time_math.h"

namespace tandrel {

namespace {

// One wheel step down zooms out by the step up's inverse.
constexpr double kWheelZoomIn = 1.2;
constexpr double kWheelZoomOut = 0.8333333333333334;

}  // namespace

void SourceRangeStrip::setSourceLength(int64_t lengthMs) {
  // The same length again keeps the zoom and offset.
  if (lengthMs == lengthMs_) return;
  lengthMs_ = lengthMs;
  zoom_ = kMinZoom;
  offsetMs_ = 0;
}

// The width is a divisor in the conversions, so it stays at 1 or more.
void SourceRangeStrip::setWidth(double width) { width_ = std::max(width, 1.0); }

int64_t SourceRangeStrip::visibleSpanMs() const {
  // At least a second stays visible unless the source is shorter: 1500 ms at zoom 2 would be 750
  // and becomes 1000, while a 600 ms source shows 600. The lower bound of 1 keeps xOfTime from
  // dividing by zero.
  const int64_t span = std::max<int64_t>(roundMs(double(lengthMs_) / zoom_), 1000);
  return clampTo<int64_t>(span, 1, std::max<int64_t>(lengthMs_, 1));
}

int64_t SourceRangeStrip::maxOffsetMs() const {
  return std::max<int64_t>(lengthMs_ - visibleSpanMs(), 0);
}

int64_t SourceRangeStrip::clampOffset(int64_t timeMs) const {
  return clampTo<int64_t>(timeMs, 0, maxOffsetMs());
}

void SourceRangeStrip::setOffset(int64_t timeMs) { offsetMs_ = clampOffset(timeMs); }

int64_t SourceRangeStrip::timeAtX(double x) const {
  const int64_t t = roundMs(double(offsetMs_) + x / width_ * double(visibleSpanMs()));
  return clampTo<int64_t>(t, 0, lengthMs_);
}

double SourceRangeStrip::xOfTime(int64_t timeMs) const {
  return double(timeMs - offsetMs_) / double(visibleSpanMs()) * width_;
}

void SourceRangeStrip::zoomTo(double zoom, std::optional<double> anchorX) {
  const double anchor = anchorX.value_or(width_ / 2);
  // Read at the old zoom, so that the same time can be put back under the anchor. For 60000 ms,
  // width 600 and anchor 300, going from zoom 1 to 2 keeps 30000 in place with offset 15000. Near
  // the ends the clamp wins.
  const int64_t anchored = timeAtX(anchor);
  zoom_ = std::isnan(zoom) ? kMinZoom : clampTo(zoom, kMinZoom, kMaxZoom);
  setOffset(anchored - roundMs(anchor / width_ * double(visibleSpanMs())));
}

const ReelSegment* SourceRangeStrip::selectedSegment() const {
  if (!selectedId_) return nullptr;
  for (const auto& segment : segments_) {
    if (segment.id == *selectedId_) return &segment;
  }
  return nullptr;
}

const ReelSegment* SourceRangeStrip::segmentAt(double x) const {
  const int64_t t = timeAtX(x);
  for (const auto& segment : segments_) {
    // Both ends count, so on a shared edge the segment earlier in the list wins.
    if (segment.startMs <= t && t <= segment.endMs) return &segment;
  }
  return nullptr;
}

void SourceRangeStrip::wheel(double x, double dx, double dy, bool zoomModifier) {
  if (zoomModifier) {
    zoomTo(zoom_ * (dy <= 0 ? kWheelZoomIn : kWheelZoomOut), x);
    return;
  }
  const double d = dx != 0 ? dx : dy;
  setOffset(offsetMs_ + roundMs(d / width_ * double(visibleSpanMs())));
}

bool SourceRangeStrip::follow(int64_t positionMs) {
  if (zoom_ <= kMinZoom || drag_ != StripDrag::none) return false;
  const int64_t span = visibleSpanMs();
  if (positionMs >= offsetMs_ && positionMs <= offsetMs_ + span) return false;
  const int64_t before = offsetMs_;
  // Puts the position a tenth of the span from the left: 25000 with a span of 10000 gives offset
  // 24000, unless clamped.
  setOffset(positionMs - roundMs(double(span) * 0.1));
  return offsetMs_ != before;
}

bool SourceRangeStrip::nearEdge(double x, int64_t edgeMs) const {
  return std::abs(x - xOfTime(edgeMs)) <= kEdgeReach;
}

bool SourceRangeStrip::hover(double x) {
  const ReelSegment* selected = selectedSegment();
  const StripCursor next =
      selected && (nearEdge(x, selected->startMs) || nearEdge(x, selected->endMs))
          ? StripCursor::resizeLeftRight
          : StripCursor::precise;
  if (next == cursor_) return false;
  cursor_ = next;
  return true;
}

void SourceRangeStrip::seek(int64_t timeMs) const {
  if (actions_.seek) actions_.seek(timeMs);
}

void SourceRangeStrip::tap(double x) {
  if (const ReelSegment* segment = segmentAt(x); segment && actions_.onSelect) {
    actions_.onSelect(segment->id);
  }
  seek(timeAtX(x));
}

void SourceRangeStrip::dragStart(double x) {
  const ReelSegment* selected = selectedSegment();
  // The start is tested first and wins when both edges are within reach.
  if (selected && nearEdge(x, selected->startMs)) {
    drag_ = StripDrag::trimStart;
  } else if (selected && nearEdge(x, selected->endMs)) {
    drag_ = StripDrag::trimEnd;
  } else {
    drag_ = StripDrag::scrub;
    seek(timeAtX(x));
  }
}

void SourceRangeStrip::dragUpdate(double x) {
  int64_t t = timeAtX(x);
  const ReelSegment* selected = selectedSegment();
  if (drag_ == StripDrag::none) return;
  if (drag_ == StripDrag::scrub || !selected) {
    seek(t);
    return;
  }
  const bool isStart = drag_ == StripDrag::trimStart;
  // Snapping comes before the clamp, so a snapped time cannot break the limits.
  if (actions_.snapper) t = actions_.snapper(t, isStart);
  // A segment within 300 ms of the source's start (or end) leaves its edge
  // no room: such a trim is refused rather than pushed past the source.
  const int64_t lo = isStart ? 0 : selected->startMs + kMinSegmentMs;
  // With a 300 ms minimum, the start of a segment from 1000 to 5000 can move between 0 and 4700.
  const int64_t hi = isStart ? selected->endMs - kMinSegmentMs : lengthMs_;
  if (lo > hi) {
    seek(clampTo<int64_t>(t, 0, lengthMs_));
    return;
  }
  const int64_t edge = clampTo(t, lo, hi);
  // Copied: the action may replace the segment list.
  const std::string id = selected->id;
  const int64_t start = isStart ? edge : selected->startMs;
  const int64_t end = isStart ? selected->endMs : edge;
  if (actions_.onTrim) actions_.onTrim(id, start, end);
  seek(edge);
}

}  // namespace tandrel
