#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "color/crop_rect.h"
#include "preview/canvas_item_frame.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

struct CropKeyframe;
struct MediaAsset;
struct ReelSegment;
struct ReframeSettings;
struct SegmentSettings;
struct StabilizationData;
template <typename T>
class SharedList;

// A source's width and height in pixels; 1920 × 1080 when the asset is
// missing or either stored size is below 1 (a restored document may hold 0).
CanvasSize segmentSourceSize(const MediaAsset* asset);

// How a segment is framed: its own reframe mode (center counting as
// autoFace) when it has reframe settings, else the reel's.
ReframeMode segmentFramingMode(const ReframeSettings* reframe, ReframeMode reelMode);

// The crop centre (0..1 in the source's free space) of a cropped segment at
// st ms after its in-point: its own reframe path, then the hand-set centre,
// then the reel's automatic path (centred without one), else the middle.
CanvasPoint segmentCropCentre(const ReelSegment& segment, const ReframeSettings* reframe,
                              ReframeMode mode, const SharedList<CropKeyframe>* autoKeys,
                              int64_t st);

// Where a view of the whole source goes so that the crop c fills the box.
CanvasRect cropPlacement(const SourceRect& crop, CanvasSize box);

// The region of the canvas a contained source covers, in fractions of the
// canvas, for source and canvas aspects (width / height).
SourceRect fitContentRect(double sourceAspect, double canvasAspect);

// The two stacked panels of the split screen. The top panel is half the
// output rounded down to an even row count; heights are in canvas pixels.
struct SplitPanelSizes {
  int topOutputHeight = 0;
  double topAspect = 1;
  double bottomAspect = 1;
  double topHeight = 0;
  double bottomHeight = 0;
};
SplitPanelSizes splitPanelSizes(CanvasSize canvas, int outputWidth, int outputHeight);

// The stabilising shift (dx, dy) in fractions of the picture at st ms:
// linear between path samples, held before the first and after the last.
CanvasPoint offsetAt(const StabilizationData& data, int64_t st);

// The colour matrix (rows r, g, b, a of gains and a 0..255 offset) that
// stretches each channel's input range [black, white] to the full range;
// none unless the settings hold exactly six levels.
std::optional<std::array<float, 20>> levelsMatrix(const SegmentSettings& settings);

// The fixed point (0..1 of the picture) of a zoom by z centred at (zx, zy):
// the one that brings the zoom centre as near the middle as the picture
// allows; the middle for z ≤ 1.
CanvasPoint zoomAlignment(double z, double zx, double zy);

}  // namespace tandrel
