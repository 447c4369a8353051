#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "color/crop_rect.h"
#include "core/reel_summary.h"
#include "core/shared_list.h"
#include "timeline/reel_segment.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

// A rectangle in view pixels.
struct OverlayRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const OverlayRect&) const = default;
};

// The source picture fitted into the box with its aspect, centred; none for
// a source narrower or lower than one pixel.
std::optional<OverlayRect> fitPicture(const OverlayRect& box, double sourceWidth,
                                      double sourceHeight);

// A region of the source (fractions) in the picture's view pixels.
OverlayRect mapIntoPicture(const OverlayRect& picture, const SourceRect& region);

// The single crop's window in the source: the largest window of the reel's
// aspect placed by the position, as the render crops it.
SourceRect cropWindowFor(double x, double y, double sourceWidth, double sourceHeight,
                         ReelAspect aspect);

// The source regions of the two split panels at t (on the layout's clock),
// top first, as the render crops them.
std::vector<SourceRect> splitPanelWindowsAt(const SplitScreenLayout& layout, int64_t t,
                                            double sourceWidth, double sourceHeight,
                                            ReelAspect aspect);

// What the single-crop preview of a segment shows.
struct ShownCrop {
  enum class Kind { none, window, split };
  Kind kind = Kind::none;
  double x = 0.5;
  double y = 0.5;

  bool operator==(const ShownCrop&) const = default;
};

// The crop shown for a segment at t ms from its in point in a reel of the
// mode: no window in the fit modes; always centred in center mode; in the
// face modes, a segment without a hand-set crop shows its plan's path at t
// (the centre while there is none) or the split inside a split range; a
// hand-set crop and the manual mode show the segment's own position.
ShownCrop shownCropPosition(ReframeMode reelMode, const ReelSegment& segment,
                            const SharedList<CropKeyframe>* path, const SplitScreenLayout* split,
                            int64_t t);

// The segment with a crop dragged to (x, y); in the face modes it is also
// marked as cropped by hand, so the face analysis leaves it alone.
ReelSegment segmentWithDraggedCrop(const ReelSegment& segment, double x, double y,
                                   ReframeMode reelMode);

// Whether the crop window can be dragged: manual and face modes, and only
// when someone takes the change.
bool cropWindowDraggable(ReframeMode reelMode, bool hasChangeCallback);

// The darkened overlay of a single crop in view pixels: the picture and the
// window in it (none in the fit modes); none without a picture.
struct CropOverlayGeometry {
  OverlayRect picture;
  std::optional<OverlayRect> window;
};
std::optional<CropOverlayGeometry> cropOverlayGeometry(const OverlayRect& box, double sourceWidth,
                                                       double sourceHeight, ReelAspect aspect,
                                                       ReframeMode reelMode, double x, double y);

// The darkened overlay of a split: the picture and the two panel windows.
struct SplitOverlayGeometry {
  OverlayRect picture;
  std::vector<OverlayRect> panels;
};
std::optional<SplitOverlayGeometry> splitOverlayGeometry(const OverlayRect& box, double sourceWidth,
                                                         double sourceHeight, ReelAspect aspect,
                                                         const SplitScreenLayout& layout,
                                                         int64_t t);

}  // namespace tandrel
