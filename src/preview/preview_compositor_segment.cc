// How the compositor draws one main-sequence segment: the framing of its
// source on the canvas, the finishing steps over it, its effects and its
// transform. Every picture here is a view of the segment's video output;
// nothing is copied or resampled, and a split screen or a blurred fill draws
// the same output twice.
#include <algorithm>
#include <optional>

#include "core/db/row_records.h"
#include "core/reel_summary.h"
#include "fx/pan_keys.h"
#include "fx/pan_position.h"
#include "preview/beauty_ellipses.h"
#include "preview/picture_cache.h"
#include "preview/preview_compositor.h"
#include "preview/segment_framing_steps.h"
#include "preview/shader_views.h"
#include "render/beauty_filter.h"
#include "render/segment_framing.h"
#include "render/segment_transform.h"
#include "timeline/clip_color_matrix.h"
#include "timeline/placed_segment.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

// Turns a placed segment at the time shown into a tree of scene nodes. segmentFrame fills one
// context, frames the picture as a split screen, a crop or a fitted view over a fill, then wraps
// it in the finishing steps; segmentLayer adds the effects and, for a segment with a transform,
// places the result above its fill. Each step takes the previous node as its child, so the order
// of the code is the order of processing. The context refers to the placement without owning it,
// so it must not outlive the call.
struct PreviewCompositor::SegmentContext {
  const PlacedSegment& placement;
  VideoOutput* output = nullptr;
  CanvasSize canvas;
  double devicePixelRatio = 1;
  int outputWidth = 1080;
  int outputHeight = 1920;
  const ReframeSettings* reframe = nullptr;  // the segment's own, if any
  ReframeMode mode = ReframeMode::center;    // how it is framed
  CanvasSize source;                         // pixels
  int64_t st = 0;                            // ms after the segment's in-point

  const ReelSegment& segment() const { return placement.segment; }
  const SegmentSettings& settings() const { return placement.settings; }
  CanvasRect box() const { return {0, 0, canvas.width, canvas.height}; }
  double sourceAspect() const { return source.width / source.height; }
  double canvasAspect() const { return canvas.width / canvas.height; }
};

// Picture and mappings are made together: the beauty pass moves the face ellipses from source to
// canvas through them, so a change in framing needs the same change in its mapping.
struct PreviewCompositor::FramedPicture {
  SceneNodePtr picture;
  // Where parts of the source land on the canvas; empty for a fitted frame.
  std::vector<SourceMapping> mappings;
};

namespace {

using SegmentContext = PreviewCompositor::SegmentContext;

// The name under which a segment's fill keeps showing its last picture.
std::string fillHolder(const std::string& segmentId) { return "canvas-fill:" + segmentId; }

SceneNodePtr stackOfSegment(std::vector<SceneNodePtr> children) {
  return sceneNode(StackNode{std::move(children)});
}

// A view of the segment's video: black fill, centred, low filter quality.
SceneNodePtr segmentVideoView(const SegmentContext& segment, const CanvasRect& box, VideoFit fit,
                              bool fillBlack = true) {
  // Stabilised with the box the video is drawn in, as the path's offsets are fractions of that box
  // and not of the part of it that stays visible.
  return PreviewCompositor::stabilize(segment,
                                      sceneNode(VideoNode{.output = segment.output,
                                                          .box = box,
                                                          .fit = fit,
                                                          .fillBlack = fillBlack,
                                                          .lowQuality = true}),
                                      box);
}

// The source view placed so that `crop` fills `box`, clipped to the box.
SceneNodePtr croppedView(const SegmentContext& segment, const SourceRect& crop,
                         const CanvasRect& box) {
  // cropPlacement answers relative to the box's corner, which is why box.left and box.top are
  // added below. The view holds the whole source: for a crop half the source wide, a box 400 wide
  // needs a view 800 wide.
  const CanvasRect placed = cropPlacement(crop, {box.width, box.height});
  return sceneNode(ClipNode{
      box, segmentVideoView(
               segment, {box.left + placed.left, box.top + placed.top, placed.width, placed.height},
               VideoFit::fill)});
}

// A picture scaled to cover box, centred; the overflow is the caller's to
// clip.
SceneNodePtr coverImage(std::shared_ptr<const ScenePixels> pixels, const CanvasRect& box) {
  // The larger ratio covers both sides. A 400 by 300 picture in a 1080 by 1920 box has the ratios
  // 2.7 and 6.4, so it is drawn 2560 by 1920 with its left edge at -740. The lower limit of 1
  // avoids dividing by 0.
  const double scale =
      std::max(box.width / std::max(pixels->width, 1), box.height / std::max(pixels->height, 1));
  const double width = pixels->width * scale;
  const double height = pixels->height * scale;
  return sceneNode(ImageNode{
      std::move(pixels),
      {box.left + (box.width - width) / 2, box.top + (box.height - height) / 2, width, height}});
}

std::array<float, 20> floatMatrix(const std::array<double, 20>& matrix) {
  std::array<float, 20> values{};
  std::transform(matrix.begin(), matrix.end(), values.begin(),
                 [](double v) { return static_cast<float>(v); });
  return values;
}

}  // namespace

SceneNodePtr PreviewCompositor::stabilize(const SegmentContext& segment, SceneNodePtr view,
                                          const CanvasRect& box) {
  const auto& data = segment.settings().stabilization;
  if (!data || data->path.empty()) return view;
  const CanvasPoint offset = offsetAt(*data, segment.st);
  const CanvasPoint c = box.centre();
  // The shift is applied first and the zoom about the centre after it, so the shift grows too: an
  // offset of 0.02 in a box 1000 wide moves the view 20 to the left, 22 after a zoom of 1.1.
  return sceneNode(
      TransformNode{SceneAffine::scalingAbout(c.x, c.y, data->zoom, data->zoom) *
                        SceneAffine::translation(-offset.x * box.width, -offset.y * box.height),
                    std::move(view)});
}

PreviewCompositor::FramedPicture PreviewCompositor::splitScreenFrame(
    const SegmentContext& segment, const SplitScreenLayout& plan) {
  const SplitPanelSizes sizes =
      splitPanelSizes(segment.canvas, segment.outputWidth, segment.outputHeight);
  const double w = segment.canvas.width;
  const SourceRect top = cropRectAt(plan.top, segment.st, sizes.topAspect, segment.sourceAspect());
  const SourceRect bottom =
      cropRectAt(plan.bottom, segment.st, sizes.bottomAspect, segment.sourceAspect());
  // Where the panels meet, as a fraction of the canvas height. The mappings' target rectangles
  // give left, top, right and bottom edges, while the boxes give a corner and a size: for a top
  // panel of 960 out of 1920 the bottom one runs from 0, 0.5 to 1, 1.
  const double e = sizes.topHeight / segment.canvas.height;
  return {
      stackOfSegment({croppedView(segment, top, {0, 0, w, sizes.topHeight}),
                      croppedView(segment, bottom, {0, sizes.topHeight, w, sizes.bottomHeight})}),
      {{top, {0, 0, 1, e}}, {bottom, {0, e, 1, 1}}}};
}

SceneNodePtr PreviewCompositor::beautyLayer(const SegmentContext& segment,
                                            const FramedPicture& framed) const {
  if (!faceTracks || framed.mappings.empty()) return framed.picture;
  const auto found = faceTracks->find(segment.segment().id);
  if (found == faceTracks->end() || found->second.tracks.empty()) return framed.picture;
  const FaceTrackSet& faces = found->second;
  const std::vector<FaceEllipse> mapped =
      mapEllipses(ellipsesAt(faces, segment.st), framed.mappings);
  if (mapped.empty()) return framed.picture;
  const BeautySettings& levels = segment.settings().beauty;
  // One radius serves all the faces, worked out from the first mapping; in a split screen that is
  // the top panel's. The check for empty mappings above is what makes front() valid.
  const double radius =
      beautyBlurRadius(faces, levels.smooth, framed.mappings.front(), segment.canvas.height);
  // The faces are fractions of the canvas: the pass runs in an area of its
  // own, whatever the size of the view the canvas lies in.
  return sceneNode(AreaNode{
      segment.box(),
      beautyShaderView(
          smoothingOpacity(levels.smooth), levels.brighten / 100.0, levels.shine / 100.0, radius,
          mapped, {segment.canvas.width, double(segment.outputWidth), segment.devicePixelRatio},
          framed.picture)});
}

// pictureToBlur is a function so that its nodes are built for a blurred fill alone; the colour and
// image fills do not call it.
SceneNodePtr PreviewCompositor::canvasFillLayer(const CanvasBackground& fill, CanvasSize canvas,
                                                const std::function<SceneNodePtr()>& pictureToBlur,
                                                std::string_view holder) const {
  const CanvasRect box{0, 0, canvas.width, canvas.height};
  const SceneNodePtr background = sceneNode(
      SolidNode{box, sceneColorOfArgb(controller->effectiveComposition().backgroundColor)});
  SceneNodePtr picture;
  switch (effectiveFill(fill)) {
    case CanvasFill::color:
      return background;
    case CanvasFill::blur:
      picture = pictureToBlur();
      break;
    case CanvasFill::image: {
      // Reading imagePath relies on effectiveFill giving image only for a fill that has a path.
      // Without a picture cache the lookup stays empty and the plain background is drawn.
      const PictureLookup found =
          pictures ? pictures->lookup(*fill.imagePath, holder) : PictureLookup{};
      if (!found.pixels) return background;
      picture = coverImage(found.pixels, box);
      break;
    }
  }
  const double sigma = blurSigma(fill, canvas.height);
  if (sigma >= 0.05) picture = sceneNode(BlurNode{sigma, std::move(picture)});
  return sceneNode(ClipNode{box, std::move(picture)});
}

SceneNodePtr PreviewCompositor::segmentFrame(const PlacedSegment& placement, VideoOutput* output,
                                             CanvasSize canvas, ReframeMode reelReframe,
                                             double devicePixelRatio) const {
  const ReelSegment& s = placement.segment;
  const SegmentSettings& f = placement.settings;
  const Reel& reel = controller->reel();
  const MediaAsset* asset = nullptr;
  if (assets) {
    if (const auto found = assets->find(s.assetId); found != assets->end()) asset = &found->second;
  }
  const ReframeSettings* reframe = f.reframe ? &*f.reframe : nullptr;
  // Two clocks are in use from here on. st is source time after the segment's in-point, for crops,
  // faces and stabilisation; timeMs - placement.startMs is timeline time after the segment's
  // start, for the zoom and the grade.
  const SegmentContext segment{
      .placement = placement,
      .output = output,
      .canvas = canvas,
      .devicePixelRatio = devicePixelRatio,
      .outputWidth = reelAspectWidth(reel.aspectRatio),
      .outputHeight = reelAspectHeight(reel.aspectRatio),
      .reframe = reframe,
      .mode = segmentFramingMode(reframe, reelReframe),
      .source = segmentSourceSize(asset),
      .st = placement.timelineToSource(timeMs) - s.startMs,
  };
  const ReframeMode mode = segment.mode;
  const bool automatic = mode == ReframeMode::autoFace || mode == ReframeMode::autoFaceMulti;

  // The segment's own reframe settings win. The shared split layouts are looked up only without
  // them, when the mode is autoFaceMulti and the segment has no manual crop.
  std::optional<SplitScreenLayout> plan;
  if (reframe) {
    plan = splitScreenPlanBetween(*reframe, s.startMs, s.endMs);
  } else if (mode == ReframeMode::autoFaceMulti && !s.manualCrop && splitLayouts) {
    if (const auto found = splitLayouts->find(s.id); found != splitLayouts->end()) {
      plan = found->second;
    }
  }

  FramedPicture framed;
  // A plan may be split for part of the segment alone; at other times the same segment falls
  // through to the single crop or the fitted view.
  if (plan && isSplitAt(*plan, segment.st)) {
    framed = splitScreenFrame(segment, *plan);
  } else if (automatic || mode == ReframeMode::center || mode == ReframeMode::manual) {
    const SharedList<CropKeyframe>* keys = nullptr;
    if (autoReframeKeys) {
      if (const auto found = autoReframeKeys->find(s.id); found != autoReframeKeys->end()) {
        keys = &found->second;
      }
    }
    const CanvasPoint centre = segmentCropCentre(s, reframe, mode, keys, segment.st);
    const SourceRect crop =
        cropRectForAspect(centre.x, centre.y, segment.sourceAspect(), segment.canvasAspect());
    framed = {croppedView(segment, crop, segment.box()), {{crop, {0, 0, 1, 1}}}};
  } else {
    const CanvasBackground fill = backgroundFillFor(controller->effectiveComposition(), s.id, mode);
    // The fitted picture leaves the fill uncovered: it draws no black of
    // its own over it.
    framed.picture = stackOfSegment(
        {canvasFillLayer(
             fill, canvas,
             [&] { return segmentVideoView(segment, segment.box(), VideoFit::cover); },
             fillHolder(s.id)),
         segmentVideoView(segment, segment.box(), VideoFit::contain, false)});
  }

  // Beauty comes first because the faces are placed by the framing alone. After the zoom further
  // down they would no longer lie where the mappings say.
  if (f.beauty.anyAboveZero()) {
    // Only the fitted view leaves the mappings empty. Its whole source lies in the middle of the
    // canvas: a 16:9 source on a 9:16 canvas takes the full width and the heights from about 0.34
    // to 0.66.
    if (framed.mappings.empty()) {
      framed.mappings = {
          {{0, 0, 1, 1}, fitContentRect(segment.sourceAspect(), segment.canvasAspect())}};
    }
    framed.picture = beautyLayer(segment, framed);
  }
  SceneNodePtr picture = framed.picture;
  if (const auto levels = levelsMatrix(f)) picture = sceneNode(ColorMatrixNode{*levels, picture});
  if (f.hasColorAdjust()) {
    picture = sceneNode(ColorMatrixNode{floatMatrix(buildClipColorMatrix(f)), picture});
  }
  if (f.shadows != 0 || f.highlights != 0)
    picture = toneShaderView(f.shadows, f.highlights, picture);
  if (f.sharpen > 0) {
    picture = sharpenShaderView(
        f.sharpen, {canvas.width, double(segment.outputWidth), devicePixelRatio}, picture);
  }
  const double z = segmentZoomAt(f, timeMs - placement.startMs, placement.durationMs);
  if (z != 1) {
    // The fixed point stays where it is and the rest moves away from it: with z 2 and fixed.x 0.25
    // on a canvas 1000 wide, 250 stays and 500 goes to 750.
    const CanvasPoint fixed = zoomAlignment(z, f.zoomX, f.zoomY);
    picture = sceneNode(TransformNode{
        SceneAffine::scalingAbout(fixed.x * canvas.width, fixed.y * canvas.height, z, z), picture});
  }
  return withGrade(f.hasActiveGrade() ? *f.gradeGraph : GradeGraph{}, placement.segment.id,
                   timeMs - placement.startMs, placement.segment.id, std::move(picture), canvas,
                   devicePixelRatio);
}

SceneNodePtr PreviewCompositor::segmentLayer(const PlacedSegment& placement, VideoOutput* output,
                                             CanvasSize canvas, ReframeMode reelReframe,
                                             double devicePixelRatio) const {
  SceneNodePtr picture = segmentFrame(placement, output, canvas, reelReframe, devicePixelRatio);
  const SegmentSettings& f = placement.settings;
  const EffectContext context{timeMs, canvas, reelAspectWidth(controller->reel().aspectRatio),
                              devicePixelRatio};
  // Applied in the order of the list, each to the result of the one before, so reordering the list
  // can change the picture. The start is the segment's place on the timeline, from which an effect
  // counts its own time.
  for (const ClipEffect& effect : f.effects) {
    picture = applyEffect(EffectClip{.type = effect.type,
                                     .start = placement.startMs,
                                     .duration = placement.durationMs,
                                     .intensity = effect.intensity},
                          picture, context);
  }
  if (!hasTransform(f)) return picture;

  std::vector<SceneNodePtr> layers;
  const CanvasBackground fill =
      backgroundFillFor(controller->effectiveComposition(), placement.segment.id, reelReframe);
  // A colour fill is the background beneath already.
  if (effectiveFill(fill) != CanvasFill::color) {
    // Here a blurred fill is made from the finished picture with its effects, not from the bare
    // video as in segmentFrame. The picture is therefore used twice and must not be moved away
    // before the transform takes it.
    layers.push_back(canvasFillLayer(
        fill, canvas, [&] { return picture; }, fillHolder(placement.segment.id)));
  }
  const TransformSample sample = placement.transformAt(timeMs);
  const CanvasPoint c{canvas.width / 2, canvas.height / 2};
  // Read from right to left: the canvas centre goes to the origin, then come scale and rotation,
  // then the way back with the offset added. On a canvas 1000 wide, sample.x 0.25 puts the
  // picture's centre at 750. scaleY stretches the height alone, before the rotation.
  const SceneAffine transform =
      SceneAffine::translation(sample.x * canvas.width + c.x, sample.y * canvas.height + c.y) *
      SceneAffine::rotation(sample.rotation) *
      SceneAffine::scaling(sample.scale, sample.scale * f.scaleY) *
      SceneAffine::translation(-c.x, -c.y);
  SceneNodePtr transformed = sceneNode(TransformNode{transform, picture});
  // Full opacity needs no node; a value below 0 is drawn as 0.
  if (sample.opacity < 1) {
    transformed = sceneNode(OpacityNode{std::max(sample.opacity, 0.0), std::move(transformed)});
  }
  layers.push_back(std::move(transformed));
  return stackOfSegment(std::move(layers));
}

}  // namespace tandrel
