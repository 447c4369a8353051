#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "preview/canvas_item_frame.h"
#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;
struct CaptionLine;
struct CaptionLineLayout;
struct CaptionTrack;
struct ImageOverlay;
struct MediaAsset;
struct PlacedSegment;
struct SegmentSettings;
struct TextOverlay;
struct VideoClip;

using MediaAssetMap = std::map<std::string, MediaAsset>;

// What the frames of the canvas items depend on: the open reel, the time
// shown (ms), the canvas size in pixels and the project's media (for their
// aspects). Only valid while the controller and the map live.
struct CanvasGeometry {
  const TimelineController& controller;
  int64_t timeMs = 0;
  CanvasSize canvas;
  const MediaAssetMap& assets;
};

// The picture aspect (width ÷ height) an overlay video is drawn at: the
// clip's reframe aspect, else its media's, else 16:9.
double overlayVideoAspect(const VideoClip& clip, const MediaAsset* asset);
// The box of an overlay video at time t, unrotated, at overlayVideoAspect.
// The compositor draws videos into this same box.
CanvasRect overlayVideoRect(const VideoClip& clip, const MediaAsset* asset, int64_t t,
                            CanvasSize canvas);
// The zoom factor of a segment `offset` ms into a placement of `duration`.
double segmentZoomAt(const SegmentSettings& settings, int64_t offset, int64_t duration);

CanvasItemFrame videoClipFrame(const CanvasGeometry& geometry, const VideoClip& clip);
CanvasItemFrame imageFrame(const CanvasGeometry& geometry, const ImageOverlay& image);
CanvasItemFrame textFrame(const CanvasGeometry& geometry, const TextOverlay& text);
CanvasItemFrame captionLineFrame(const CanvasGeometry& geometry, const CaptionLineLayout& layout);
CanvasItemFrame segmentFrame(const CanvasGeometry& geometry, const PlacedSegment& placement);

// The reel's caption track with the line's own look applied.
CaptionTrack captionLookFor(const TimelineController& controller, const CaptionLine& line);
// The laid-out caption lines showing at t, in track order; empty when the
// track is off or has no lines.
std::vector<CaptionLineLayout> captionLinesAt(const TimelineController& controller, int64_t t);
// The main-track placement showing at t (the outgoing one until its
// transition has passed); nullptr in an uncovered stretch. Points into the
// controller's current layout.
const PlacedSegment* placedSegmentAt(const TimelineController& controller, int64_t t);

// The item under a canvas point: texts, caption lines, track items from the
// top track down, then the segment; the later of overlapping items wins.
std::optional<SelectedItem> hitTestCanvas(const CanvasGeometry& geometry, CanvasPoint p);

// Where the rotation handle of a frame goes: 26 px below its bottom edge,
// or 26 px inside it when that would come within 12 px of the visible
// area's edge. canvasRect is in layer coordinates.
CanvasPoint rotationHandlePosition(const CanvasItemFrame& frame, const CanvasRect& canvasRect,
                                   CanvasSize layerSize);

}  // namespace tandrel
