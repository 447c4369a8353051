#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "color/crop_rect.h"
#include "color/node_mask.h"
#include "color/rgb.h"
#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "preview/canvas_item_frame.h"
#include "timeline/reframe_settings.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class ColorStudioController;
struct PlacedSegment;
struct ReelSegment;

// Grabs one frame of a file at a time and width (FfmpegService::grabRgbFrame
// or a stand-in). Called on a worker.
using FrameGrab =
    std::function<RgbFrame(const std::string& path, std::optional<int64_t> seekMs, int width)>;

// How a source frame sits in the reel's output.
struct FrameFraming {
  ReframeMode mode = ReframeMode::center;
  std::optional<ReframeSettings> reframe;  // the segment's own settings
  double cropX = 0.5;                      // the segment's crop centre
  double cropY = 0.5;
  int64_t sourceMs = 0;
  double outputAspect = 9.0 / 16.0;
};

// The framing of a placement in the reel: the segment's reframe mode (center
// counting as autoFace) when it has reframe settings, else the reel's mode.
FrameFraming framingOf(const PlacedSegment& placement, ReframeMode reelMode, double outputAspect,
                       int64_t sourceMs);

// The part of the frame the reel shows: none in the fit modes (the whole
// frame, letterboxed); else the crop window of cropRectForAspect around the
// reframe path's position (panPositionAt) and "y", or without reframe
// settings the frame's centre in the center mode and the segment's crop
// centre otherwise.
std::optional<SourceRect> frameCropRect(const FrameFraming& framing, double frameAspect);

// The position (fractions of the frame) a point of the preview frame shows:
// letterboxed in the fit modes, a crop window (panPositionAt and
// cropRectForAspect) in every other mode. None when it falls outside the
// frame, on the bars or fill beside the picture.
std::optional<CanvasPoint> framePointOf(CanvasPoint point, const FrameFraming& framing,
                                        double frameAspect);

// The qualifier picked from a colour: its hue, the current width (360 or
// more becomes 40), saturation from -0.25 to +0.35 and lightness ±0.3 around
// the colour's, softness, blur and invert kept. Without a current qualifier
// the defaults stand in.
ColorQualifier qualifierFromColor(const Rgb& color, const std::optional<ColorQualifier>& current);

// Sets the selected node's colour qualifier from the colour at a point of
// the preview (fractions of the frame) in the placement under the playhead:
// a 480-pixel frame of the asset, graded as far as the node sees it (the
// clip graph's LUT runs when the timeline graph is edited, then the nodes
// before the selected one). The graph is stored as one undoable edit and
// picking ends. A point outside the frame, a node that is gone or a studio
// that is gone changes nothing. Errors of the grab reach done; done runs on
// the main loop. Main thread.
void sampleQualifierColor(const std::shared_ptr<ColorStudioController>& studio,
                          const PlacedSegment& placement, const MediaAsset& asset,
                          CanvasPoint point, int64_t playheadMs, FrameGrab grab,
                          std::function<void(Result<void>)> done);

}  // namespace tandrel
