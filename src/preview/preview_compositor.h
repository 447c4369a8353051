#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "captions/caption_cue.h"
#include "color/color_enums.h"
#include "color/grade_graph.h"
#include "controls/preview_zoom.h"
#include "fx/face_track.h"
#include "fx/reframe_plan_maps.h"
#include "preview/canvas_geometry.h"
#include "preview/preview_effects.h"
#include "preview/preview_scene.h"
#include "timeline/reframe_settings.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class ColorStudioController;
class GradePreviews;
class PictureCache;
class TimelineController;
class VideoOutput;
class VideoLayerPlayers;
struct CanvasBackground;
struct ChromaKey;
struct EffectClip;
struct ImageOverlay;
struct PowerWindow;
struct SourceRect;
struct PlacedSegment;
struct ReelComposition;
struct RgbaImage;

// The video output of a layer player by layer id, none while it is not
// ready.
using LayerOutputs = std::function<VideoOutput*(const std::string& layerId)>;
LayerOutputs layerOutputsOf(const VideoLayerPlayers& players);

// The reel as it looks at one time: a pure build from the inputs to a
// scene, made anew on every change. The picture inside the canvas is a
// scene the GL area draws; captions, the comparison still, the editing
// layer and the pick catcher lie above it (preview/ui). Main thread only;
// the inputs outlive the build.
struct PreviewCompositor {
  const ColorStudioController* colorStudio = nullptr;
  std::function<void(CanvasPoint normalised)> onPickColor;
  std::function<void(CanvasPoint global)> onCanvasMenu;
  LayerOutputs layerPlayers;
  TimelineController* controller = nullptr;
  VideoOutput* mainVideoOutput = nullptr;
  const MediaAssetMap* assets = nullptr;
  // The cues of the caption track and of its bilingual second track, kept
  // by the editor per timeline layout; none draws no captions.
  const std::vector<CaptionCue>* captionCues = nullptr;
  const std::vector<CaptionCue>* secondaryCaptionCues = nullptr;
  int64_t timeMs = 0;
  // None: nothing planned (a centred crop, no split, no beautify).
  const AutoReframeKeys* autoReframeKeys = nullptr;
  const SplitLayouts* splitLayouts = nullptr;
  const FaceTracks* faceTracks = nullptr;
  // Decoded picture files (canvas fills, image overlays, thumbnails); none
  // means every picture counts as still loading.
  PictureCache* pictures = nullptr;
  // The grade previews' states, kept by the view between builds; none
  // leaves grades out (no shader support in tests without GL).
  GradePreviews* gradePreviews = nullptr;

  // The box the compositor takes for the limits (infinite or NaN when
  // unbounded) and the canvas centred in it, of the reel's aspect.
  struct Geometry {
    CanvasSize box;
    CanvasRect canvas;
  };
  Geometry geometryFor(double maxWidth, double maxHeight) const;

  // The scene inside a canvas of the given size (canvas coordinates).
  SceneNodePtr build(CanvasSize canvas, double devicePixelRatio = 1) const;
  // The layers inside the canvas, bottom first.
  std::vector<SceneNodePtr> canvasLayers(const PlacedSegment* placement, CanvasSize canvas,
                                         ReframeMode reelReframe,
                                         double devicePixelRatio = 1) const;
  // The main-sequence picture, with a transition when one is under way.
  SceneNodePtr baseLayer(const PlacedSegment* placement, CanvasSize canvas, ReframeMode reelReframe,
                         double devicePixelRatio = 1) const;
  // The picture under a grade graph (the clip's, keyed by its segment id, or
  // the timeline's), at a local time; the picture itself without grade
  // previews or passes. Grades bypassed in the colour studio are drawn by
  // their callers as empty graphs.
  SceneNodePtr withGrade(const GradeGraph& graph, const std::string& key, int64_t localMs,
                         const std::optional<std::string>& segmentId, SceneNodePtr picture,
                         CanvasSize canvas, double devicePixelRatio) const;
  // Whether the colour studio shows clips and reel without their grades.
  bool gradesBypassed() const;
  // The grade node to mark in a grade preview, or none.
  std::optional<std::string> highlightedNodeFor(ColorTarget target,
                                                const std::optional<std::string>& segmentId) const;
  // The placement shown at the time: the outgoing one inside a transition.
  const PlacedSegment* placementUnderTime() const;

  // The captions and text overlays at the time over a canvas of this size
  // (canvas coordinates), at the scale of the reel's output width.
  void paintCaptions(cairo_t* cr, CanvasSize canvas) const;
  // The comparison still over the left part of the canvas up to split · W,
  // with its divider.
  static void compareOverlay(cairo_t* cr, const RgbaImage& still, CanvasSize canvas, double split);
  // A main-sequence segment filling the canvas, drawn from a video output:
  // its frame, its effects and its transform over its canvas fill
  // (preview_compositor_segment.cc).
  SceneNodePtr segmentLayer(const PlacedSegment& placement, VideoOutput* output, CanvasSize canvas,
                            ReframeMode reelReframe, double devicePixelRatio = 1) const;
  // The segment framed (cropped, split or fitted over its fill) and finished
  // (beautify, levels, colour, tone, sharpening, zoom, grade), before its
  // effects and transform.
  SceneNodePtr segmentFrame(const PlacedSegment& placement, VideoOutput* output, CanvasSize canvas,
                            ReframeMode reelReframe, double devicePixelRatio = 1) const;
  // The canvas fill: a box of the background colour, or the picture to blur
  // (blur) or the fill's picture file (image, cover-fitted) blurred by the
  // fill's amount and clipped to the canvas. An image fill shows what its
  // holder showed while a new picture loads, and the background colour
  // without a picture or when the file cannot be read.
  SceneNodePtr canvasFillLayer(const CanvasBackground& fill, CanvasSize canvas,
                               const std::function<SceneNodePtr()>& pictureToBlur,
                               std::string_view holder = {}) const;
  // What one segment's drawing derives from its placement, and the picture
  // with where its source lands on the canvas.
  struct SegmentContext;
  struct FramedPicture;
  // A video view against camera shake: shifted back by the stabilisation
  // path at the segment's source time and scaled by its zoom about the
  // view's centre; unchanged without a path.
  static SceneNodePtr stabilize(const SegmentContext& segment, SceneNodePtr view,
                                const CanvasRect& box);
  // The picture under skin beautify inside the segment's mapped faces;
  // unchanged without faces on the canvas.
  SceneNodePtr beautyLayer(const SegmentContext& segment, const FramedPicture& framed) const;
  // The two stacked panels of a split screen, each showing its crop of the
  // source at the segment's source time.
  static FramedPicture splitScreenFrame(const SegmentContext& segment,
                                        const SplitScreenLayout& plan);
  // An overlay video clip at its place on the canvas: its player's video,
  // else the source's thumbnail, else a translucent black box; matted,
  // cropped, keyed, masked, filtered, moved, turned and faded.
  SceneNodePtr videoClipLayer(const VideoClip& clip, const EffectContext& build) const;
  // An image or sticker at its place on the canvas; a broken-image icon
  // when its file is missing or cannot be read.
  SceneNodePtr imageLayer(const ImageOverlay& image, const EffectContext& build) const;
  // The child keyed by the key colour over box (the area the shader sees);
  // the child itself without a key. pixelScale: the spacing of the key's
  // samples in logical pixels.
  static SceneNodePtr withChromaKey(const ChromaKey* key, SceneNodePtr child, const CanvasRect& box,
                                    bool highDefinition, double pixelScale,
                                    double devicePixelRatio);
  // The child inside a power window whose fractions are of box; the child
  // itself without a window.
  static SceneNodePtr withMask(const PowerWindow* window, SceneNodePtr child,
                               const CanvasRect& box);
  // A child that fills box, placed so that its part `crop` (fractions)
  // fills box, clipped to it.
  static SceneNodePtr cropToBox(const SourceRect& crop, const CanvasRect& box, SceneNodePtr child);
  // The clip's effects other than shake, zoomPulse and zoomIn (which move
  // and scale its box instead), in list order over content filling box.
  static SceneNodePtr applyClipEffects(const VideoClip& clip, SceneNodePtr content,
                                       const CanvasRect& box, const EffectContext& build);

  // One effect over everything beneath it (intensity clamped to 0..1).
  static SceneNodePtr applyEffect(const EffectClip& effect, SceneNodePtr picture,
                                  const EffectContext& context);
  // The picture with a red-only copy at half opacity moved left and a
  // blue-only copy moved right, by `shift` output pixels.
  static SceneNodePtr rgbSplit(const SceneNodePtr& picture, double shift,
                               const EffectContext& context);
  // Only one colour row of the picture (0 red, 2 blue) with its alpha, moved
  // right by dx canvas pixels.
  static SceneNodePtr shiftedChannelCopy(const SceneNodePtr& picture, int channel, double dx);
  // The picture under a film grain that changes about every frame.
  static SceneNodePtr grainOverlay(SceneNodePtr picture, double density,
                                   const EffectContext& context);
  // The noise and channel-shift shader over `filtered` (the effect's
  // input, or a picture made from it), showing `fallback` while it cannot
  // run.
  static SceneNodePtr pixelEffect(const EffectClip& effect, SceneNodePtr fallback,
                                  SceneNodePtr filtered, const EffectContext& context);
  // The zoom factor of zoomIn: 1 + 0.3 · v · the share of the span gone by.
  static double zoomInScale(const EffectClip& effect, int64_t timeMs);
};

// The normalised canvas point (0..1 across the canvas, clamped) of a point
// of the compositor's box as the user sees it under the preview's zoom.
CanvasPoint pickPointAt(CanvasPoint viewPoint, const PreviewZoomTransform& zoom, CanvasSize box,
                        const CanvasRect& canvas);

}  // namespace tandrel
