/*
 * Turns a click on the canvas into the colour qualifier of the selected grade node. The click is
 * mapped back through the clip's framing to a source pixel, the pixel's colour is run through the
 * grading that comes before the node, and hue, saturation and brightness ranges are set around the
 * result. Framing and graphs are copied before the work moves to the background. The completion
 * callback then reads the grade again, since it may have changed during the grab.
 */
#include "editor/color/qualifier_sample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "color/color_math.h"
#include "color/crop_rect.h"
#include "color/grade_graph.h"
#include "color/grade_pass.h"
#include "color/lut_files.h"
#include "fx/pan_position.h"
#include "timeline/color_studio_controller.h"
#include "timeline/placed_segment.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

constexpr int kSampleFrameWidth = 480;

// The nodes of a graph before the one with the id (all of them when no node
// has it).
GradeGraph nodesBefore(const GradeGraph& graph, const std::string& id) {
  std::vector<GradeNode> before;
  for (const GradeNode& node : graph.nodes) {
    if (node.id == id) break;
    before.push_back(node);
  }
  return GradeGraph{std::move(before)};
}

// Collects the paths of both graphs, so that one loaded map serves both transforms. A path used in
// both is listed twice.
std::vector<std::string> lutPathsOf(const GradeGraph& a, const GradeGraph& b) {
  auto paths = a.lutPaths();
  for (auto& path : b.lutPaths()) paths.push_back(std::move(path));
  return paths;
}

}  // namespace

FrameFraming framingOf(const PlacedSegment& placement, ReframeMode reelMode, double outputAspect,
                       int64_t sourceMs) {
  FrameFraming framing;
  framing.reframe = placement.settings.reframe;
  if (framing.reframe) {
    // After this, mode center occurs only for a clip without its own reframe. frameCropRect relies
    // on that to tell the fixed middle from a stored position.
    framing.mode = framing.reframe->mode == ReframeMode::center ? ReframeMode::autoFace
                                                                : framing.reframe->mode;
  } else {
    framing.mode = reelMode;
  }
  framing.cropX = placement.segment.cropX;
  framing.cropY = placement.segment.cropY;
  framing.sourceMs = sourceMs;
  framing.outputAspect = outputAspect;
  return framing;
}

std::optional<SourceRect> frameCropRect(const FrameFraming& framing, double frameAspect) {
  if (framing.mode == ReframeMode::fitBlur || framing.mode == ReframeMode::fitBlack) {
    return std::nullopt;
  }
  const bool centred = !framing.reframe && framing.mode == ReframeMode::center;
  // The clip's own reframe comes first, with its horizontal position taken at the source time.
  // Without one, centre mode uses 0.5 and the other modes use the segment's stored crop position.
  const double centreX = framing.reframe ? panPositionAt(*framing.reframe, framing.sourceMs)
                                         : (centred ? 0.5 : framing.cropX);
  const double centreY = framing.reframe ? framing.reframe->y : (centred ? 0.5 : framing.cropY);
  return cropRectForAspect(centreX, centreY, frameAspect, framing.outputAspect);
}

std::optional<CanvasPoint> framePointOf(CanvasPoint point, const FrameFraming& framing,
                                        double frameAspect) {
  CanvasPoint at;
  if (framing.mode == ReframeMode::fitBlur || framing.mode == ReframeMode::fitBlack) {
    // Undoes the bars around a fitted picture. A 16:9 frame in a 9:16 output has r of about 3.16,
    // so it fills the width and about 0.316 of the height, from 0.342 to 0.658. A click at y 0.5
    // stays at 0.5, while one at y 0.2 gives about -0.45 and is rejected below.
    const double r = frameAspect / framing.outputAspect;
    const double sx = r >= 1 ? 1 : r;
    const double sy = r >= 1 ? 1 / r : 1;
    at = {(point.x - (1 - sx) / 2) / sx, (point.y - (1 - sy) / 2) / sy};
  } else {
    const SourceRect crop = frameCropRect(framing, frameAspect).value_or(SourceRect{});
    // With a crop from 0.2 to 0.6 of the frame's width, a click at x 0.5 lands at 0.4.
    at = {crop.left + point.x * crop.width(), crop.top + point.y * crop.height()};
  }
  // A click beside the picture names no pixel of it.
  if (!(at.x >= 0 && at.x <= 1 && at.y >= 0 && at.y <= 1)) return std::nullopt;
  return at;
}

ColorQualifier qualifierFromColor(const Rgb& color, const std::optional<ColorQualifier>& current) {
  ColorQualifier q = current.value_or(ColorQualifier{});
  const Hsl hsl = rgbToHsl(color);
  const double y = luma(color);
  // A width of 360 covers the whole hue circle, so the picked hue would make no difference. A
  // narrower width already set is kept.
  if (q.hueWidth >= 360) q.hueWidth = 40;
  q.hue = hsl.h;
  // The range reaches further up than down: a saturation of 0.5 gives 0.25 to 0.85. Near the ends
  // it is cut off, so 0.9 gives 0.65 to 1.
  q.satLow = clamp01(hsl.s - 0.25);
  q.satHigh = clamp01(hsl.s + 0.35);
  q.lumLow = clamp01(y - 0.3);
  q.lumHigh = clamp01(y + 0.3);
  return q;
}

void sampleQualifierColor(const std::shared_ptr<ColorStudioController>& studio,
                          const PlacedSegment& placement, const MediaAsset& asset,
                          CanvasPoint point, int64_t playheadMs, FrameGrab grab,
                          std::function<void(Result<void>)> done) {
  const auto nodeId = studio->selectedNodeId();
  if (!nodeId) {
    // Without a selected node there is nothing to set. The call still answers, and does so later,
    // as on the other paths.
    postToMain([done = std::move(done)] { done(Result<void>::success()); });
    return;
  }
  const TimelineController& timeline = studio->timeline();
  const Reel& reel = timeline.reel();
  const int64_t sourceMs = placement.timelineToSource(playheadMs);
  const double outputAspect =
      static_cast<double>(reelAspectWidth(reel.aspectRatio)) / reelAspectHeight(reel.aspectRatio);
  const FrameFraming framing = framingOf(placement, reel.reframe, outputAspect, sourceMs);
  // What the selected node receives: on the timeline graph the clip's own
  // grade comes first.
  GradeGraph clipGraph;
  // For any other target this graph stays empty, and only the nodes before the selected one act on
  // the colour.
  if (studio->target() == ColorTarget::timeline && placement.settings.gradeGraph) {
    clipGraph = *placement.settings.gradeGraph;
  }
  const GradeGraph before = nodesBefore(studio->gradeFor(playheadMs), *nodeId);

  runInBackground(
      [grab = std::move(grab), path = asset.localPath, sourceMs, framing, point, clipGraph,
       before]() -> std::optional<Rgb> {
        const RgbFrame frame = grab(path, sourceMs, kSampleFrameWidth);
        // A frame reported with no size would otherwise divide by zero in the aspect. The check on
        // the byte count then turns it away.
        const int fw = std::max(frame.width, 1);
        const int fh = std::max(frame.height, 1);
        const auto at = framePointOf(point, framing, static_cast<double>(fw) / fh);
        if (!at) return std::nullopt;
        // The limit of 0.999 keeps a click on the far edge inside the frame: at a width of 480, x
        // 1.0 gives column 479 rather than 480.
        const auto column =
            static_cast<std::size_t>(std::floor(std::clamp(at->x, 0.0, 0.999) * fw));
        const auto row = static_cast<std::size_t>(std::floor(std::clamp(at->y, 0.0, 0.999) * fh));
        // Pixels lie row by row with three bytes each: at a width of 480, row 2 and column 10
        // start at byte 2910.
        const std::size_t offset = (row * fw + column) * 3;
        if (offset + 2 >= frame.bytes.size()) return std::nullopt;
        Rgb c{frame.bytes[offset] / 255.0, frame.bytes[offset + 1] / 255.0,
              frame.bytes[offset + 2] / 255.0};
        const LutMap luts = loadLutFiles(lutPathsOf(clipGraph, before));
        // The order matters: the clip's grade acts first, and its output feeds the nodes before
        // the selected one.
        c = lutRunsTransform(clipGraph.withLoadedLuts(luts))(c);
        return lutRunsTransform(before.withLoadedLuts(luts))(c);
      },
      [weak = std::weak_ptr<ColorStudioController>(studio), nodeId = *nodeId, playheadMs,
       done = std::move(done)](Result<std::optional<Rgb>> result) {
        if (!result.ok()) {
          done(Result<void>::failure(result.error()));
          return;
        }
        // The weak pointer lets the studio go away during the grab, in which case the picked
        // colour is dropped.
        const auto studio = weak.lock();
        const auto& color = result.value();
        // A click beside the picture arrives here as an empty colour. It ends as a success and
        // leaves picking mode on, so another click can follow.
        if (!studio || studio->disposed() || !color) {
          done(Result<void>::success());
          return;
        }
        const GradeGraph graph = studio->gradeFor(playheadMs);
        const auto node = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                                       [&](const GradeNode& n) { return n.id == nodeId; });
        // The node can have been deleted while the frame was being grabbed.
        if (node == graph.nodes.end()) {
          done(Result<void>::success());
          return;
        }
        GradeNode picked = *node;
        NodeMask mask = picked.mask.value_or(NodeMask{});
        // Only the qualifier is replaced, starting from the node's current one, so the rest of the
        // mask is kept.
        mask.qualifier = qualifierFromColor(*color, mask.qualifier);
        picked.mask = std::move(mask);
        studio->setGrade(playheadMs, replaceNode(graph, picked));
        // Picking mode is switched off only on this path, after a colour has been handed to the
        // grade.
        studio->setPickingColor(false);
        done(Result<void>::success());
      });
}

}  // namespace tandrel
