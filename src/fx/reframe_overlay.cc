/*
 * Works out the rectangles that a crop preview draws over the source picture. The picture is first
 * fitted into the view box; crop regions in source fractions, one window or two split panels, are
 * then scaled into its pixels. shownCropPosition decides whether a segment shows a window, a split
 * or neither, and its x and y are in the form that cropOverlayGeometry takes.
 */
#include "fx/reframe_overlay.h"

#include <algorithm>

#include "fx/face_reframe_service.h"
#include "fx/pan_keys.h"

namespace tandrel {

namespace {

bool isFitReframe(ReframeMode mode) {
  return mode == ReframeMode::fitBlur || mode == ReframeMode::fitBlack;
}

}  // namespace

std::optional<OverlayRect> fitPicture(const OverlayRect& box, double sourceWidth,
                                      double sourceHeight) {
  // The sizes are tested as !(size >= 1) so that a NaN is refused too.
  if (!(sourceWidth >= 1) || !(sourceHeight >= 1) || box.width <= 0 || box.height <= 0) {
    return std::nullopt;
  }
  // The smaller scale keeps both sides inside the box: 1920x1080 in a 400x400 box gives 400x225,
  // placed 87.5 below the box's top.
  const double scale = std::min(box.width / sourceWidth, box.height / sourceHeight);
  const double width = sourceWidth * scale;
  const double height = sourceHeight * scale;
  return OverlayRect{box.x + (box.width - width) / 2, box.y + (box.height - height) / 2, width,
                     height};
}

OverlayRect mapIntoPicture(const OverlayRect& picture, const SourceRect& region) {
  return {picture.x + region.left * picture.width, picture.y + region.top * picture.height,
          region.width() * picture.width, region.height() * picture.height};
}

// The source height must not be zero; cropOverlayGeometry makes sure of it by calling fitPicture
// first.
SourceRect cropWindowFor(double x, double y, double sourceWidth, double sourceHeight,
                         ReelAspect aspect) {
  return cropRectForAspect(x, y, sourceWidth / sourceHeight,
                           double(reelAspectWidth(aspect)) / reelAspectHeight(aspect));
}

std::vector<SourceRect> splitPanelWindowsAt(const SplitScreenLayout& layout, int64_t t,
                                            double sourceWidth, double sourceHeight,
                                            ReelAspect aspect) {
  const int width = reelAspectWidth(aspect);
  const int height = reelAspectHeight(aspect);
  // The top panel is half the output rounded down to even rows; the bottom
  // one takes the rest.
  const int top = (height / 2) & ~1;
  const double sourceAspect = sourceWidth / sourceHeight;
  // An output of 1080x1350 gives 674 rows to the top and 676 to the bottom, so the two panels can
  // differ slightly in aspect and each needs its own.
  const double bottomAspect = height - top > 0 ? double(width) / (height - top) : 1.0;
  return {cropRectAt(layout.top, t, splitPanelAspect(width, height), sourceAspect),
          cropRectAt(layout.bottom, t, bottomAspect, sourceAspect)};
}

ShownCrop shownCropPosition(ReframeMode reelMode, const ReelSegment& segment,
                            const SharedList<CropKeyframe>* path, const SplitScreenLayout* split,
                            int64_t t) {
  if (isFitReframe(reelMode)) return {};
  if (reelMode == ReframeMode::center) return {ShownCrop::Kind::window, 0.5, 0.5};
  if (isAutoFaceReframe(reelMode) && !segment.manualCrop) {
    // The split is tested before the path, so inside a split range the path is ignored even when
    // both are given.
    if (split && isSplitAt(*split, t)) return {ShownCrop::Kind::split, 0.5, 0.5};
    if (path && !path->empty()) {
      // A path moves the window sideways only; y stays in the middle.
      return {ShownCrop::Kind::window, sampleCropKeyframes(*path, t), 0.5};
    }
    return {ShownCrop::Kind::window, 0.5, 0.5};
  }
  return {ShownCrop::Kind::window, segment.cropX, segment.cropY};
}

ReelSegment segmentWithDraggedCrop(const ReelSegment& segment, double x, double y,
                                   ReframeMode reelMode) {
  // The change is made on a copy, so it takes effect only when the caller stores the returned
  // segment.
  ReelSegment moved = segment;
  moved.cropX = x;
  moved.cropY = y;
  if (isAutoFaceReframe(reelMode)) moved.manualCrop = true;
  return moved;
}

bool cropWindowDraggable(ReframeMode reelMode, bool hasChangeCallback) {
  return hasChangeCallback && (reelMode == ReframeMode::manual || isAutoFaceReframe(reelMode));
}

std::optional<CropOverlayGeometry> cropOverlayGeometry(const OverlayRect& box, double sourceWidth,
                                                       double sourceHeight, ReelAspect aspect,
                                                       ReframeMode reelMode, double x, double y) {
  const auto picture = fitPicture(box, sourceWidth, sourceHeight);
  if (!picture) return std::nullopt;
  CropOverlayGeometry geometry{*picture, std::nullopt};
  if (isFitReframe(reelMode)) return geometry;
  // Center mode overrides the position passed in, in line with shownCropPosition.
  if (reelMode == ReframeMode::center) x = y = 0.5;
  geometry.window =
      mapIntoPicture(*picture, cropWindowFor(x, y, sourceWidth, sourceHeight, aspect));
  return geometry;
}

std::optional<SplitOverlayGeometry> splitOverlayGeometry(const OverlayRect& box, double sourceWidth,
                                                         double sourceHeight, ReelAspect aspect,
                                                         const SplitScreenLayout& layout,
                                                         int64_t t) {
  const auto picture = fitPicture(box, sourceWidth, sourceHeight);
  if (!picture) return std::nullopt;
  SplitOverlayGeometry geometry{*picture, {}};
  // The panels keep the order of splitPanelWindowsAt, so panels[0] is the top one. Both are placed
  // on the same picture and may overlap there.
  for (const SourceRect& window :
       splitPanelWindowsAt(layout, t, sourceWidth, sourceHeight, aspect)) {
    geometry.panels.push_back(mapIntoPicture(*picture, window));
  }
  return geometry;
}

}  // namespace tandrel
