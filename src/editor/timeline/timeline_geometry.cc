/*
 * Converts between time and pixels on the lanes canvas and works out where lanes and tiles lie,
 * with no state of its own. Positions follow from the scale in pixels per second, so results
 * computed at different scales must not be mixed. Hit testing goes from the lane under y to the
 * few tiles near x, then to their exact boxes. The searches rely on each lane's tiles being sorted
 * by start and on its running latest ends.
 */
#include "editor/timeline/timeline_geometry.h"

#include <algorithm>
#include <cmath>

#include "editor/timeline/timeline_lanes.h"
#include "timeline/timeline_layout.h"

namespace tandrel::timeline_geometry {

int64_t msAt(double x, double pixelsPerSecond) {
  return std::llround(x / pixelsPerSecond * 1000.0);
}

double xAt(int64_t ms, double pixelsPerSecond) { return double(ms) / 1000.0 * pixelsPerSecond; }

double clampZoom(double pixelsPerSecond) {
  // std::clamp would hand NaN back, since every comparison with it is false.
  if (std::isnan(pixelsPerSecond)) return kDefaultPixelsPerSecond;
  return std::clamp(pixelsPerSecond, kMinPixelsPerSecond, kMaxPixelsPerSecond);
}

int64_t timelineEnd(const TimelineLayout& layout) {
  return std::max<int64_t>(layout.layerEndMs(), 1000);
}

double contentWidth(int64_t endMs, double pixelsPerSecond) {
  return xAt(endMs, pixelsPerSecond) + kTrailingWidth;
}

double laneTop(std::span<const TimelineLane> lanes, std::size_t index) {
  double top = kRulerHeight;
  // An index past the lane count stops at the bottom of the last lane.
  for (std::size_t i = 0; i < index && i < lanes.size(); ++i) top += lanes[i].height;
  return top;
}

double contentHeight(std::span<const TimelineLane> lanes) {
  return laneTop(lanes, lanes.size()) + kTrailingHeight;
}

std::optional<ZoomChange> zoomAbout(double current, double z, double offset, double anchorX) {
  const double next = clampZoom(z);
  if (next == current) return std::nullopt;
  // From 60 to 120 with offset 100 and anchor 200, content x 300 becomes 600 and the offset 400.
  // The limit at 0 wins over the anchor near the left end.
  return ZoomChange{next, std::max((offset + anchorX) / current * next - anchorX, 0.0)};
}

double zoomAnchor(std::optional<double> anchorX, double playheadX, double offset,
                  double viewportWidth) {
  if (anchorX) return *anchorX;
  const double inView = playheadX - offset;
  if (inView >= 0 && inView <= viewportWidth) return inView;
  return viewportWidth / 2;
}

double zoomToFitScale(double viewportWidth, int64_t endMs) {
  // At least 1 ms, so an empty timeline does not divide by zero.
  const double seconds = double(std::max<int64_t>(endMs, 1)) / 1000.0;
  return clampZoom(std::max(viewportWidth - kFitMargin, 1.0) / seconds);
}

double wheelZoomFactor(double deltaPixels) {
  return std::exp2(-deltaPixels / kWheelPixelsPerOctave);
}

TileBox tileBox(const TimelineTile& tile, double top, double laneHeight, double pixelsPerSecond) {
  const double x = xAt(tile.startMs, pixelsPerSecond);
  const double width = std::max(kMinTileWidth, xAt(tile.endMs, pixelsPerSecond) - x);
  return {x, top + 3, width, laneHeight - 6};
}

TileRange tilesNear(const TimelineLane& lane, double x0, double x1, double pixelsPerSecond) {
  const auto& reach = lane.reachMs.items();
  const auto& tiles = lane.tiles.items();
  // A tile meets x0 only if its end reaches within one minimum width of it.
  const double fromMs = (x0 - kMinTileWidth) / pixelsPerSecond * 1000.0;
  const double toMs = x1 / pixelsPerSecond * 1000.0;
  // Tile ends need not ascend, but their running maximum does, which the binary search needs. The
  // range may therefore hold a short tile that ended earlier behind a long one.
  const auto first = std::partition_point(reach.begin(), reach.end(),
                                          [&](int64_t end) { return double(end) < fromMs; });
  const auto firstIndex = std::size_t(first - reach.begin());
  // Starting at firstIndex keeps last from falling below first.
  const auto last =
      std::partition_point(tiles.begin() + std::ptrdiff_t(firstIndex), tiles.end(),
                           [&](const TimelineTile& tile) { return double(tile.startMs) < toMs; });
  return {firstIndex, std::size_t(last - tiles.begin())};
}

std::optional<std::size_t> laneAt(std::span<const TimelineLane> lanes, double y) {
  double top = kRulerHeight;
  if (y < top) return std::nullopt;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    if (y < top + lanes[i].height) return i;
    top += lanes[i].height;
  }
  return std::nullopt;
}

std::optional<TileHit> tileAt(std::span<const TimelineLane> lanes, double x, double y,
                              double pixelsPerSecond) {
  const auto lane = laneAt(lanes, y);
  if (!lane) return std::nullopt;
  const TimelineLane& l = lanes[*lane];
  const double top = laneTop(lanes, *lane);
  const auto [first, last] = tilesNear(l, x, x + 1, pixelsPerSecond);
  // Later tiles are drawn over earlier ones.
  for (std::size_t i = last; i > first; --i) {
    // The exact box decides here, including the minimum width that may extend past the tile's end
    // time.
    const TileBox box = tileBox(l.tiles[i - 1], top, l.height, pixelsPerSecond);
    if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) {
      return TileHit{*lane, i - 1};
    }
  }
  return std::nullopt;
}

}  // namespace tandrel::timeline_geometry
