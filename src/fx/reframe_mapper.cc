/*
 * Computes where a point of the source picture falls on the reel's canvas and returns the mapping
 * as a function that holds copies of the computed values, so it may outlive the snapshot. The
 * segment's own settings, or else the reel's mode, pick one of two mappings: the fit modes shrink
 * the whole picture into the canvas, the others enlarge a crop window until it fills the canvas.
 */
#include "fx/reframe_mapper.h"

#include <algorithm>
#include <optional>

#include "color/crop_rect.h"
#include "core/db/row_records.h"
#include "core/reel_summary.h"
#include "fx/face_reframe_service.h"
#include "fx/pan_position.h"
#include "timeline/editor_snapshot.h"

namespace tandrel {

ReframeMapper reframeMapperFor(const EditorSnapshot& snapshot, const ReelSegment& segment,
                               const MediaAsset* asset, int64_t atSourceMs) {
  // A width below 1 would divide by zero below: it counts as unknown.
  const double width = asset && asset->width && *asset->width >= 1 ? double(*asset->width) : 1920;
  const double height =
      std::clamp(double(asset && asset->height ? *asset->height : 1080), 1.0, 1048576.0);
  const double S = width / height;
  const Reel& reel = snapshot.reel;
  const double O =
      double(reelAspectWidth(reel.aspectRatio)) / double(reelAspectHeight(reel.aspectRatio));
  const std::optional<ReframeSettings>& own =
      snapshot.composition.segmentSettings(segment.id).reframe;

  ReframeMode mode = reel.reframe;
  if (own) mode = own->mode == ReframeMode::center ? ReframeMode::autoFace : own->mode;

  if (mode == ReframeMode::fitBlur || mode == ReframeMode::fitBlack) {
    const double r = S / O;
    // A 16:9 source on a 9:16 canvas gives r = 3.16: the picture keeps the full width and 0.316 of
    // the height, so y 0 maps to 0.342.
    const double sx = r >= 1 ? 1 : r;
    const double sy = r >= 1 ? 1 / r : 1;
    return [sx, sy](double x, double y) {
      return CanvasFraction{(1 - sx) / 2 + x * sx, (1 - sy) / 2 + y * sy};
    };
  }

  const bool centred = mode == ReframeMode::center;
  const double p = own ? panPositionAt(*own, atSourceMs) : (centred ? 0.5 : segment.cropX);
  const double q = own ? own->y : (centred ? 0.5 : segment.cropY);
  const SourceRect window = cropRectForAspect(p, q, S, O);
  const bool followsPlan = !own && isAutoFaceReframe(reel.reframe) && !segment.manualCrop;
  return [window, followsPlan](double x, double y) {
    return CanvasFraction{followsPlan ? 0.5 : (x - window.left) / window.width(),
                          (y - window.top) / window.height()};
  };
}

}  // namespace tandrel
