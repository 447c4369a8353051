/*
 * Turns the reel at one moment into a scene tree, and paints with Cairo what lies above that
 * scene. build finds the placement under timeMs and hands it to canvasLayers, which stacks
 * background, main sequence and overlay tracks from the bottom up; baseLayer brings in a second
 * segment while a transition runs. Grades are wrapped round a picture by withGrade, with states
 * that gradePreviews keeps from one build to the next. The scene steps read the same controller
 * and timeMs, so neither may change during a build.
 */
#include "preview/preview_compositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "color/rgba_image.h"
#include "core/db/row_records.h"
#include "preview/caption_painter.h"
#include "preview/node_grade_preview.h"
#include "preview/transition_drawing.h"
#include "preview/video_layer_players.h"
#include "timeline/color_studio_controller.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_grade.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

// The function holds players by reference, so it must not be called after players is gone.
LayerOutputs layerOutputsOf(const VideoLayerPlayers& players) {
  return [&players](const std::string& layerId) { return players.videoOutputFor(layerId); };
}

namespace {

SceneNodePtr stackOf(std::vector<SceneNodePtr> children) {
  return sceneNode(StackNode{std::move(children)});
}

}  // namespace

// Fits the largest canvas of the reel's aspect into the limits and centres it. With a 9:16 reel (a
// = 0.5625) and limits of 400 × 600, 400 / a is 711 and too tall, so the canvas becomes 337.5 ×
// 600 with its left edge at 31.25.
PreviewCompositor::Geometry PreviewCompositor::geometryFor(double maxWidth,
                                                           double maxHeight) const {
  const Reel& reel = controller->reel();
  const double a =
      static_cast<double>(reelAspectWidth(reel.aspectRatio)) / reelAspectHeight(reel.aspectRatio);
  double w = 0;
  double h = 0;
  // The finite test is needed for NaN, which would fail the comparison and end up as the width.
  if (!std::isfinite(maxWidth) || maxWidth / a > maxHeight) {
    h = maxHeight;
    w = maxHeight * a;
  } else {
    w = maxWidth;
    h = maxWidth / a;
  }
  // Reached only when both limits are unbounded; a 9:16 reel then gets 360 × 640.
  if (!std::isfinite(w) || !std::isfinite(h)) {
    w = 360;
    h = 360 / a;
  }
  // An unbounded side takes the canvas's own size, which makes the offset on that side 0.
  const CanvasSize box{std::isfinite(maxWidth) ? maxWidth : w,
                       std::isfinite(maxHeight) ? maxHeight : h};
  return {box, {(box.width - w) / 2, (box.height - h) / 2, w, h}};
}

// Searches from the last placement back and accepts one only once its overlap is over. With a
// start of 4000 and an overlap of 500, time 4300 still yields the placement before it and 4500
// yields this one.
const PlacedSegment* PreviewCompositor::placementUnderTime() const {
  const auto& placements = controller->effectiveLayout().placements;
  if (placements.empty()) return nullptr;
  // Stopping at 1 keeps the unsigned index from wrapping below 0; the first placement is the
  // fallback for any earlier time.
  for (std::size_t i = placements.size() - 1; i >= 1; --i) {
    if (placements[i].startMs + placements[i].overlapMs <= timeMs) return &placements[i];
  }
  return &placements.front();
}

// The clip cuts off layers that reach past the canvas, such as overlays shaken or scaled over its
// edge. An empty layout gives a null placement, which canvasLayers draws as bare background.
SceneNodePtr PreviewCompositor::build(CanvasSize canvas, double devicePixelRatio) const {
  const PlacedSegment* placement = placementUnderTime();
  return sceneNode(ClipNode{
      {0, 0, canvas.width, canvas.height},
      stackOf(canvasLayers(placement, canvas, controller->reel().reframe, devicePixelRatio))});
}

std::vector<SceneNodePtr> PreviewCompositor::canvasLayers(const PlacedSegment* placement,
                                                          CanvasSize canvas,
                                                          ReframeMode reelReframe,
                                                          double devicePixelRatio) const {
  // Disabled items are dropped here once, so the loops below test only track, time and hidden
  // state.
  const ReelComposition drawn = controller->effectiveComposition().withoutDisabledItems();
  const CanvasRect box{0, 0, canvas.width, canvas.height};
  const SceneNodePtr background =
      sceneNode(SolidNode{box, sceneColorOfArgb(drawn.backgroundColor)});
  std::vector<SceneNodePtr> gathered;
  SceneNodePtr base = background;
  // When this fails the background stands alone, but it still passes through the timeline grade
  // below.
  if (placement && !drawn.mainTrack.hidden &&
      !controller->effectiveLayout().isUncoveredAt(timeMs)) {
    base = stackOf({background, baseLayer(placement, canvas, reelReframe, devicePixelRatio)});
  }
  // Only the base is graded, because the overlay tracks are added afterwards. The missing segment
  // id marks this as the timeline's grade, for which withGrade carries on even with an empty
  // graph.
  gathered.push_back(withGrade(gradesBypassed() ? GradeGraph{} : effectiveTimelineGrade(drawn),
                               kTimelineGradeKey, timeMs, std::nullopt, std::move(base), canvas,
                               devicePixelRatio));
  const EffectContext effects{timeMs, canvas, reelAspectWidth(controller->reel().aspectRatio),
                              devicePixelRatio};
  for (const Track& track : drawn.tracks.items()) {
    // Text is painted by paintCaptions above the scene, and audio has no picture.
    if (track.hidden || track.kind == TrackKind::text || track.kind == TrackKind::audio) continue;
    if (track.kind == TrackKind::effect) {
      for (const EffectClip& effect : drawn.effects.items()) {
        // Spans are half open: an effect from 1000 to 2000 shows at 1000 and no longer at 2000, so
        // adjoining items never overlap.
        if (effect.trackId != track.id || effect.start > timeMs || timeMs >= effect.end()) {
          continue;
        }
        // All layers so far collapse into one picture that the effect replaces. Tracks later in
        // the list are added on top and stay untouched by it.
        SceneNodePtr beneath = stackOf(std::move(gathered));
        gathered = {applyEffect(effect, std::move(beneath), effects)};
      }
      continue;
    }
    // Within one track the videos go in before the images, so images lie above them.
    for (const VideoClip& clip : drawn.videos.items()) {
      if (clip.trackId == track.id && clip.start <= timeMs && timeMs < clip.end()) {
        if (SceneNodePtr layer = videoClipLayer(clip, effects)) gathered.push_back(layer);
      }
    }
    for (const ImageOverlay& image : drawn.images.items()) {
      if (image.trackId == track.id && image.start <= timeMs && timeMs < image.end) {
        // imageLayer gives null while its picture is still loading; a null must not enter the
        // stack.
        if (SceneNodePtr layer = imageLayer(image, effects)) gathered.push_back(layer);
      }
    }
  }
  return gathered;
}

// Draws the outgoing segment from the main output and, inside an overlap, mixes it with the
// incoming one from a player of its own. The placement must not be null, which canvasLayers checks
// first.
SceneNodePtr PreviewCompositor::baseLayer(const PlacedSegment* placement, CanvasSize canvas,
                                          ReframeMode reelReframe, double devicePixelRatio) const {
  const auto& placements = controller->effectiveLayout().placements;
  const SceneNodePtr outgoing =
      segmentLayer(*placement, mainVideoOutput, canvas, reelReframe, devicePixelRatio);
  // Starts at 1 because the first placement has no predecessor to overlap.
  for (std::size_t j = 1; j < placements.size(); ++j) {
    const PlacedSegment& incoming = placements[j];
    if (incoming.overlapMs <= 0 || timeMs < incoming.startMs ||
        timeMs >= incoming.startMs + incoming.overlapMs) {
      continue;
    }
    VideoOutput* output =
        layerPlayers ? layerPlayers("transition:" + incoming.segment.id) : nullptr;
    // Until the incoming player is ready the outgoing picture is shown without a transition.
    if (!output) return outgoing;
    const CanvasRect box{0, 0, canvas.width, canvas.height};
    const SceneNodePtr background = sceneNode(
        SolidNode{box, sceneColorOfArgb(controller->effectiveComposition().backgroundColor)});
    // Runs from 0 to just below 1: 125 ms into an overlap of 500 gives 0.25. The overlap was
    // tested to be above 0, so the division holds.
    const double progress =
        static_cast<double>(timeMs - incoming.startMs) / static_cast<double>(incoming.overlapMs);
    return TransitionView{incoming.settings.transition, progress, stackOf({background, outgoing}),
                          stackOf({background, segmentLayer(incoming, output, canvas, reelReframe,
                                                            devicePixelRatio)})}
        .build(box);
  }
  return outgoing;
}

bool PreviewCompositor::gradesBypassed() const {
  return colorStudio && colorStudio->bypassGrades();
}

SceneNodePtr PreviewCompositor::withGrade(const GradeGraph& graph, const std::string& key,
                                          int64_t localMs,
                                          const std::optional<std::string>& segmentId,
                                          SceneNodePtr picture, CanvasSize canvas,
                                          double devicePixelRatio) const {
  if (!gradePreviews) return picture;
  // A clip without a grade keeps no state; a bypassed one shows none.
  if (segmentId && (graph.nodes.empty() || gradesBypassed())) return picture;
  // The frame number counts thirtieths of a second of reel time, while time is local to the graded
  // picture. Multiplying before dividing keeps the fraction: 1500 ms gives frame 45.
  const NodeGradePreview grade{
      .graph = graph,
      .outputHeight = reelAspectHeight(controller->reel().aspectRatio),
      .frame = static_cast<int>(timeMs * 30 / 1000),
      .time = localMs,
      .highlightedNodeId =
          highlightedNodeFor(segmentId ? ColorTarget::clip : ColorTarget::timeline, segmentId),
      .child = std::move(picture)};
  return grade.build(gradePreviews->stateFor(key, graph), canvas, devicePixelRatio);
}

// A node is marked only while the matte is shown and the studio works on the same kind of target.
// For clips the studio's clip at this time must also be this segment, or both sides of a
// transition could be marked.
std::optional<std::string> PreviewCompositor::highlightedNodeFor(
    ColorTarget target, const std::optional<std::string>& segmentId) const {
  if (!colorStudio || !colorStudio->showMatte() || colorStudio->target() != target) {
    return std::nullopt;
  }
  if (target == ColorTarget::clip && colorStudio->clipAt(timeMs) != segmentId) {
    return std::nullopt;
  }
  return colorStudio->selectedNodeId();
}

void PreviewCompositor::paintCaptions(cairo_t* cr, CanvasSize canvas) const {
  if (!controller) return;
  // A named empty list of the same type lets the conditionals below yield references instead of
  // copying the cues.
  static const std::vector<CaptionCue> kNoCues;
  const CaptionPainter painter{
      .composition = &controller->effectiveComposition(),
      .cues = captionCues ? *captionCues : kNoCues,
      .secondCues = secondaryCaptionCues ? *secondaryCaptionCues : kNoCues,
      .timeMs = timeMs,
      .outputWidth = double(reelAspectWidth(controller->reel().aspectRatio)),
  };
  painter.paint(cr, canvas);
}

void PreviewCompositor::compareOverlay(cairo_t* cr, const RgbaImage& still, CanvasSize canvas,
                                       double split) {
  const double w = canvas.width;
  const double h = canvas.height;
  if (still.width > 0 && still.height > 0) {
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, still.width, still.height);
    // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < still.height; ++y) {
      // Rows are stepped by Cairo's stride in bytes, which may be larger than width × 4.
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < still.width; ++x) {
        const uint8_t* p = &still.rgba[(static_cast<size_t>(y) * still.width + x) * 4];
        // Cairo takes premultiplied colour.
        const auto pre = [a = uint32_t{p[3]}](uint8_t v) { return (v * a + 127) / 255; };
        // ARGB32 is one native-endian word with alpha on top, so shifts give the right order on
        // any machine. Premultiplying 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        row[x] = (uint32_t{p[3]} << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
      }
    }
    cairo_surface_mark_dirty(image);
    // Laid out at the canvas width from the left edge, centred vertically,
    // scaled to cover the canvas.
    const double scale = std::max(w / still.width, h / still.height);
    cairo_save(cr);
    // Clipped before the scaling, so split stays a share of the canvas width whatever the still's
    // size.
    cairo_rectangle(cr, 0, 0, split * w, h);
    cairo_clip(cr);
    cairo_translate(cr, 0, (h - still.height * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
  }
  // The divider is drawn even for an empty still. It comes after the restore, so the clip does not
  // cut off its right half.
  cairo_set_source_rgba(cr, 1, 1, 1, 0xB3 / 255.0);
  cairo_rectangle(cr, split * w - 1, 0, 2, h);
  cairo_fill(cr);
}

// Undoes the zoom first, then measures from the canvas's corner: content x 200 on a canvas at
// 31.25 and 337.5 wide gives 0.5. Points beside the canvas clamp to its edge, and a canvas without
// size gives 0.
CanvasPoint pickPointAt(CanvasPoint viewPoint, const PreviewZoomTransform& zoom, CanvasSize box,
                        const CanvasRect& canvas) {
  const ZoomVector content = zoom.unapply({viewPoint.x, viewPoint.y}, {box.width, box.height});
  const auto fraction = [](double value, double size) {
    return size > 0 ? std::clamp(value / size, 0.0, 1.0) : 0.0;
  };
  return {fraction(content.x - canvas.left, canvas.width),
          fraction(content.y - canvas.top, canvas.height)};
}

}  // namespace tandrel
