/*
 * Works out how a segment's picture is sized, cropped, shifted and graded in the preview. The
 * functions keep no state and do not call each other; a caller combines their results. Regions,
 * centres and shifts are fractions of the picture or canvas, while panel heights and placements
 * are in the units of the canvas or box passed in.
 */
#include "preview/segment_framing_steps.h"

#include <algorithm>

#include "core/db/row_records.h"
#include "core/shared_list.h"
#include "fx/pan_keys.h"
#include "fx/pan_position.h"
#include "render/segment_framing.h"
#include "timeline/clip_records.h"
#include "timeline/reel_segment.h"
#include "timeline/reframe_settings.h"
#include "timeline/segment_settings.h"

namespace tandrel {

CanvasSize segmentSourceSize(const MediaAsset* asset) {
  // Both sizes must be usable, otherwise both are replaced, so a stored width is not paired with a
  // default height.
  if (asset && asset->width.value_or(0) >= 1 && asset->height.value_or(0) >= 1)
    return {double(*asset->width), double(*asset->height)};
  return {1920, 1080};
}

ReframeMode segmentFramingMode(const ReframeSettings* reframe, ReframeMode reelMode) {
  return reframe ? renderReframeMode(*reframe) : reelMode;
}

CanvasPoint segmentCropCentre(const ReelSegment& segment, const ReframeSettings* reframe,
                              ReframeMode mode, const SharedList<CropKeyframe>* autoKeys,
                              int64_t st) {
  if (reframe) {
    // Only x follows the keys; y is one fixed value for the whole segment.
    const SharedList<CropKeyframe> keys(panKeysBetween(*reframe, segment.startMs, segment.endMs));
    return {sampleCropKeyframes(keys, st), reframe->y};
  }
  const bool automatic = mode == ReframeMode::autoFace || mode == ReframeMode::autoFaceMulti;
  // A hand-set centre wins over the automatic path, even in an automatic mode.
  if (mode == ReframeMode::manual || (automatic && segment.manualCrop))
    return {segment.cropX, segment.cropY};
  if (automatic) return {autoKeys ? sampleCropKeyframes(*autoKeys, st) : 0.5, 0.5};
  return {0.5, 0.5};
}

CanvasRect cropPlacement(const SourceRect& crop, CanvasSize box) {
  // The crop must have a width and height above 0. A crop from 0.25 to 0.75 across a box 1080 wide
  // gives a view 2160 wide, placed at -540.
  const double width = box.width / crop.width();
  const double height = box.height / crop.height();
  return {-crop.left * width, -crop.top * height, width, height};
}

SourceRect fitContentRect(double sourceAspect, double canvasAspect) {
  // k ≥ 1 means the source is the wider one, with bars above and below. 16:9 in 9:16 gives k of
  // about 3.16, so the picture covers 0.342 to 0.658 of the height.
  const double k = sourceAspect / canvasAspect;
  if (k >= 1) {
    const double top = (1 - 1 / k) / 2;
    return {0, top, 1, top + 1 / k};
  }
  const double left = (1 - k) / 2;
  return {left, 0, left + k, 1};
}

SplitPanelSizes splitPanelSizes(CanvasSize canvas, int outputWidth, int outputHeight) {
  SplitPanelSizes sizes;
  // Clearing the lowest bit makes the count even: an output of 1082 rows gives 540 on top and
  // leaves 542 below.
  sizes.topOutputHeight = (outputHeight / 2) & ~1;
  sizes.topAspect = double(outputWidth) / sizes.topOutputHeight;
  sizes.bottomAspect = double(outputWidth) / (outputHeight - sizes.topOutputHeight);
  sizes.topHeight = canvas.width / sizes.topAspect;
  // Taken as the remainder, so the two panels fill the canvas height exactly.
  sizes.bottomHeight = canvas.height - sizes.topHeight;
  return sizes;
}

CanvasPoint offsetAt(const StabilizationData& data, int64_t st) {
  const auto& path = data.path;
  if (path.empty()) return {};
  if (st <= path[0].time) return {path[0].dx, path[0].dy};
  // Stops at the first sample at or after st, so the path must be sorted by time. Between dx 0 at
  // 0 ms and 0.02 at 100 ms, st = 25 gives 0.005.
  for (std::size_t j = 1; j < path.size(); ++j) {
    if (path[j].time < st) continue;
    const auto& a = path[j - 1];
    const auto& b = path[j];
    const double f = b.time == a.time ? 0 : double(st - a.time) / double(b.time - a.time);
    return {a.dx + (b.dx - a.dx) * f, a.dy + (b.dy - a.dy) * f};
  }
  return {path[path.size() - 1].dx, path[path.size() - 1].dy};
}

std::optional<std::array<float, 20>> levelsMatrix(const SegmentSettings& settings) {
  if (!settings.hasLevels()) return std::nullopt;
  std::array<float, 20> m{};
  for (std::size_t c = 0; c < 3; ++c) {
    const double black = settings.levels[2 * c];
    const double white = settings.levels[2 * c + 1];
    // The clamp keeps the gain between 1 and 1000, also when white is not above black. Black 0.1
    // and white 0.6 give a gain of 2 and an offset of -51.
    const double gain = 1 / std::clamp(white - black, 0.001, 1.0);
    m[c * 5 + c] = float(gain);
    m[c * 5 + 4] = float(-black * 255 * gain);
  }
  // Alpha passes through unchanged.
  m[18] = 1;
  return m;
}

// Solves p + (zx - p) * z = 0.5 for the fixed point p. With z = 2, zx = 0.6 gives 0.7, while zx =
// 0.1 gives -0.3 and is clamped to 0, so the zoomed picture still covers its frame.
CanvasPoint zoomAlignment(double z, double zx, double zy) {
  // Written as a negation so that NaN also gets the middle; z = 1 would divide by zero below.
  if (!(z > 1)) return {0.5, 0.5};
  return {std::clamp((zx * z - 0.5) / (z - 1), 0.0, 1.0),
          std::clamp((zy * z - 0.5) / (z - 1), 0.0, 1.0)};
}

}  // namespace tandrel
