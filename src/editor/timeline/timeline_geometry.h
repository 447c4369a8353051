#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tandrel {

struct TimelineLane;
struct TimelineTile;
struct TimelineLayout;

// Sizes and scale rules of the timeline's lanes canvas. Positions are
// content x: 0 is time 0, whatever part of the canvas is scrolled into view.
namespace timeline_geometry {

inline constexpr double kRulerHeight = 22;
inline constexpr double kMinPixelsPerSecond = 2;
inline constexpr double kMaxPixelsPerSecond = 300;
inline constexpr double kDefaultPixelsPerSecond = 60;
// Room after the end and below the last lane (drops onto new tracks).
inline constexpr double kTrailingWidth = 400;
inline constexpr double kTrailingHeight = 48;
inline constexpr double kMinTileWidth = 6;
// Zoom to fit leaves this much of the viewport free.
inline constexpr double kFitMargin = 48;
// Pinch updates closer than this to a scale of 1 are ignored.
inline constexpr double kPinchDeadZone = 0.01;
// A wheel delta of this many pixels halves or doubles the zoom.
inline constexpr double kWheelPixelsPerOctave = 200;

// round(x / pixelsPerSecond × 1000).
int64_t msAt(double x, double pixelsPerSecond);
double xAt(int64_t ms, double pixelsPerSecond);
double clampZoom(double pixelsPerSecond);
// The later of the main sequence's end and the overlays' end, at least 1 s.
int64_t timelineEnd(const TimelineLayout& layout);
// The scroll extent: the timeline's width plus the trailing room.
double contentWidth(int64_t endMs, double pixelsPerSecond);
// The ruler, the lanes and the room below them.
double contentHeight(std::span<const TimelineLane> lanes);
// Top of lane i (i may be the lane count: the bottom of the last lane).
double laneTop(std::span<const TimelineLane> lanes, std::size_t index);

struct ZoomChange {
  double pixelsPerSecond = kDefaultPixelsPerSecond;
  double offset = 0;  // the new horizontal scroll position
};
// Zooming to z about a viewport x: the time under the anchor stays there.
// None when the clamped zoom equals the current one.
std::optional<ZoomChange> zoomAbout(double current, double z, double offset, double anchorX);
// The anchor of a zoom step without one: the playhead when it is in view,
// else the viewport's middle.
double zoomAnchor(std::optional<double> anchorX, double playheadX, double offset,
                  double viewportWidth);
// The zoom that shows the whole timeline in the viewport.
double zoomToFitScale(double viewportWidth, int64_t endMs);
// The zoom factor of a wheel movement of deltaPixels (one wheel step is 50
// pixels): 2^(−delta / 200).
double wheelZoomFactor(double deltaPixels);

// A tile's box on the canvas: at least kMinTileWidth wide, 3 px in from the
// lane's top and bottom.
struct TileBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};
TileBox tileBox(const TimelineTile& tile, double laneTop, double laneHeight,
                double pixelsPerSecond);

// The index range [first, last) of a lane's tiles that may meet the content
// columns [x0, x1): every tile outside it misses them (tiles inside may
// still miss).
struct TileRange {
  std::size_t first = 0;
  std::size_t last = 0;
};
TileRange tilesNear(const TimelineLane& lane, double x0, double x1, double pixelsPerSecond);

// The lane under a content y, or none (the ruler, below the lanes).
std::optional<std::size_t> laneAt(std::span<const TimelineLane> lanes, double y);

struct TileHit {
  std::size_t lane = 0;
  std::size_t tile = 0;
};
// The tile drawn under a content point (the topmost where tiles overlap).
std::optional<TileHit> tileAt(std::span<const TimelineLane> lanes, double x, double y,
                              double pixelsPerSecond);

}  // namespace timeline_geometry
}  // namespace tandrel
