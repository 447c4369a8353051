/*
 * Builds what a drag on the canvas edits: the frame of the selected item, a value with its range
 * and readout, and a callback that writes changes to the controller. editTargetFor picks the
 * builder by selection kind, and a builder gives none when the item is not present at the
 * geometry's time. handleAt tells which handle of the resulting target a point touches. The
 * callbacks keep a reference to the controller, so it must outlive the target; they pass the
 * caller's key along with each change.
 */
#include "preview/canvas_edit_target.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>

#include "preview/canvas_geometry.h"
#include "timeline/caption_line_layout.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/ops/item_updates.h"
#include "timeline/ops/selection.h"
#include "timeline/ops/transforms.h"
#include "timeline/reel_composition.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

constexpr double kMinScale = 0.05;
constexpr double kMaxScale = 3;
constexpr double kMinFontSize = 24;
constexpr double kMaxFontSize = 180;
constexpr double kCaptionTop = 0.05;
constexpr double kCaptionBottom = 0.95;
// Compared with plain distances between points, so it is in the units of the points given to
// handleAt, not a canvas fraction.
constexpr double kHandleReach = 14;
constexpr CanvasSafeZone kReelCaptionSafeZone{0.06, 0.12, 0.94, 0.8};

double distance(CanvasPoint a, CanvasPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

double fontSizeClamped(double size) { return std::clamp(size, kMinFontSize, kMaxFontSize); }

// Looks for the selected line among those laid out at the geometry's time. The edited value is the
// font size of the line's effective look, and the callbacks ignore the rotation argument, in
// keeping with rotatable being false.
std::optional<CanvasEditTarget> captionTarget(const CanvasGeometry& g,
                                              TimelineController& controller,
                                              const SelectedItem& selection, bool shiftHeld) {
  for (const CaptionLineLayout& layout : captionLinesAt(controller, g.timeMs)) {
    if (layout.line.id != *selection.id) continue;
    const CaptionTrack look = captionLookFor(controller, layout.line);
    const double startSize = look.style.size;
    // The edit is relative to the state at drag start: the track and the
    // effective look are captured now.
    CanvasEditTarget::Apply apply;
    if (shiftHeld) {
      // Each call starts again from the captured track, so repeated calls during one drag do not
      // add up: a line taken from y 0.8 to 0.7 shifts the track by -0.1, however many calls it
      // took. The size goes in as a ratio, so 60 from a start of 48 is 1.25.
      apply = [&controller, look, startSize, track = controller.composition().captions](
                  CanvasPoint c, double v, double, const std::string& key) {
        const double x = std::clamp(c.x, 0.0, 1.0);
        const double y = std::clamp(c.y, kCaptionTop, kCaptionBottom);
        moveCaptionTrack(controller, track, x - look.x, y - look.y, v / startSize, key);
      };
    } else {
      // The id is copied because layout refers to an element that does not outlive this function's
      // loop.
      apply = [&controller, look, startSize, id = layout.line.id](CanvasPoint c, double v, double,
                                                                  const std::string& key) {
        CaptionLineLook change{.y = std::clamp(c.y, kCaptionTop, kCaptionBottom),
                               .x = std::clamp(c.x, 0.0, 1.0)};
        // A pure move leaves the style unset, so the effective style is not copied onto the line
        // as its own.
        if (v != startSize) {
          CaptionStyle style = look.style;
          style.size = v;
          change.style = style;
        }
        updateCaptionLine(controller, id, change, key);
      };
    }
    // The safe zone is attached for 9:16 reels alone; other shapes get none.
    const bool reel916 = controller.reel().aspectRatio == ReelAspect::portrait9x16;
    return CanvasEditTarget{
        .selection = selection,
        .frame = captionLineFrame(g, layout),
        .value = startSize,
        .min = kMinFontSize,
        .max = kMaxFontSize,
        .format = integerReadout,
        .apply = std::move(apply),
        .rotatable = false,
        .safeZone = reel916 ? std::optional(kReelCaptionSafeZone) : std::nullopt};
  }
  return std::nullopt;
}

std::optional<CanvasEditTarget> segmentTarget(const CanvasGeometry& g,
                                              TimelineController& controller,
                                              const SelectedItem& selection) {
  const PlacedSegment* placement = placedSegmentAt(controller, g.timeMs);
  // The selected segment must be the one placed at the playhead, and the main track must be
  // unlocked.
  if (!placement || placement->segment.id != *selection.id ||
      isTrackLocked(controller, std::string(kMainTrackId))) {
    return std::nullopt;
  }
  const int64_t t = g.timeMs;
  auto apply = [&controller, t, id = *selection.id](CanvasPoint c, double v, double r,
                                                    const std::string& key) {
    // Read at each call for its opacity, which the drag does not change but the new sample must
    // carry.
    const TransformSample now = segmentTransformAt(controller, id, t);
    // Segments store their position as an offset from the canvas centre: a point at x 0.75 becomes
    // 0.25, so offsets stay within -0.5 to 0.5.
    const TransformSample next{now.opacity, r, v, std::clamp(c.x, 0.0, 1.0) - 0.5,
                               std::clamp(c.y, 0.0, 1.0) - 0.5};
    setSegmentTransformAt(controller, id, next, t, key);
  };
  return CanvasEditTarget{.selection = selection,
                          .frame = segmentFrame(g, *placement),
                          .value = placement->transformAt(t).scale,
                          .min = kMinScale,
                          .max = kMaxScale,
                          .format = percentReadout,
                          .apply = std::move(apply),
                          .rotatable = true};
}

// Unlike a segment, an overlay stores the clamped canvas position itself. The opacity is the one
// captured when the target was built.
CanvasEditTarget::Apply overlayApply(TimelineController& controller, const std::string& id,
                                     int64_t t, double opacity) {
  return [&controller, id, t, opacity](CanvasPoint c, double v, double r, const std::string& key) {
    const TransformSample next{opacity, r, v, std::clamp(c.x, 0.0, 1.0), std::clamp(c.y, 0.0, 1.0)};
    setItemTransformAt(controller, id, next, t, key);
  };
}

CanvasEditTarget::Apply textApply(TimelineController& controller, const std::string& id,
                                  int64_t t) {
  return [&controller, id, t](CanvasPoint c, double v, double r, const std::string& key) {
    // The text is looked up by id at every call, since earlier calls may have replaced the
    // composition and a kept pointer could dangle. If the text has gone, the call does nothing.
    const auto found = findItemById(controller.composition(), id);
    if (!found || !std::holds_alternative<const TextOverlay*>(*found)) return;
    TextOverlay text = *std::get<const TextOverlay*>(*found);
    const double x = std::clamp(c.x, 0.0, 1.0);
    const double y = std::clamp(c.y, 0.0, 1.0);
    // The meaning of v depends on this test: without keyframes it is a font size written to the
    // text itself, with keyframes a scale written to the sample at t. itemTarget makes the same
    // distinction when it sets value and range, so the two must change together.
    if (text.keyframes.empty()) {
      text.x = x;
      text.y = y;
      text.rotation = r;
      if (v != text.style.size) text.style.size = v;
      updateItem(controller, text, key);
    } else {
      setItemTransformAt(controller, id, {text.transformAt(t).opacity, r, v, x, y}, t, key);
    }
  };
}

std::optional<CanvasEditTarget> itemTarget(const CanvasGeometry& g, TimelineController& controller,
                                           const SelectedItem& selection) {
  const auto found = findItemById(controller.composition(), *selection.id);
  // The id alone is not enough; the item found must also be of the selected kind.
  if (!found || selectionKindOf(*found) != selection.kind) return std::nullopt;
  const int64_t t = g.timeMs;
  return std::visit(
      [&](const auto* item) -> std::optional<CanvasEditTarget> {
        using Item = std::remove_cvref_t<decltype(*item)>;
        // Items of other types take the else branch at compile time, so they need none of the
        // members used here.
        if constexpr (std::is_same_v<Item, VideoClip> || std::is_same_v<Item, ImageOverlay> ||
                      std::is_same_v<Item, TextOverlay>) {
          // The end is exclusive: an item from 1000 to 3000 can be edited at 1000 but not at 3000.
          if (t < itemStart(*found) || t >= itemEnd(*found) ||
              isTrackLocked(controller, item->trackId)) {
            return std::nullopt;
          }
          const TransformSample tr = item->transformAt(t);
          CanvasEditTarget target{.selection = selection,
                                  .value = tr.scale,
                                  .min = kMinScale,
                                  .max = kMaxScale,
                                  .format = percentReadout,
                                  .rotatable = true};
          if constexpr (std::is_same_v<Item, TextOverlay>) {
            target.frame = textFrame(g, *item);
            target.apply = textApply(controller, item->id, t);
            // Replaces the scale defaults set above with a font size from 24 to 180, to match the
            // branch of textApply that writes the size.
            if (item->keyframes.empty()) {
              target.value = item->style.size;
              target.min = kMinFontSize;
              target.max = kMaxFontSize;
              target.format = integerReadout;
            }
          } else {
            if constexpr (std::is_same_v<Item, VideoClip>) {
              target.frame = videoClipFrame(g, *item);
            } else {
              target.frame = imageFrame(g, *item);
            }
            target.apply = overlayApply(controller, item->id, t, tr.opacity);
          }
          return target;
        } else {
          return std::nullopt;
        }
      },
      *found);
}

}  // namespace

std::string_view nameOf(CanvasDragMode mode) {
  switch (mode) {
    case CanvasDragMode::move:
      return "move";
    case CanvasDragMode::scale:
      return "scale";
    case CanvasDragMode::rotate:
      return "rotate";
    case CanvasDragMode::crop:
      return "crop";
  }
  return "";
}

// Rounds to whole percent: 0.256 reads "26 %".
std::string percentReadout(double value) { return fmt::format("{} %", std::lround(value * 100)); }

std::string integerReadout(double value) { return fmt::format("{}", std::lround(value)); }

std::optional<CanvasEditTarget> editTargetFor(const CanvasGeometry& geometry,
                                              TimelineController& controller,
                                              const std::optional<SelectedItem>& selection,
                                              bool shiftHeld) {
  // The builders dereference the id without checking it, so a selection without one must stop
  // here.
  if (!selection || !selection->id) return std::nullopt;
  switch (selection->kind) {
    case SelectionKind::captions:
      return captionTarget(geometry, controller, *selection, shiftHeld);
    case SelectionKind::segment:
      return segmentTarget(geometry, controller, *selection);
    case SelectionKind::text:
    case SelectionKind::image:
    case SelectionKind::video:
      return itemTarget(geometry, controller, *selection);
    // These kinds have no frame to drag on the canvas.
    case SelectionKind::audio:
    case SelectionKind::effect:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<CanvasDragMode> handleAt(const CanvasEditTarget& target, CanvasPoint p,
                                       const CanvasRect& canvasRect, CanvasSize layerSize) {
  // Corners are tested before the rotation handle, so scaling wins where both are within reach.
  for (const CanvasPoint& corner : target.frame.corners()) {
    if (distance(corner, p) <= kHandleReach) return CanvasDragMode::scale;
  }
  if (target.rotatable &&
      distance(rotationHandlePosition(target.frame, canvasRect, layerSize), p) <= kHandleReach) {
    return CanvasDragMode::rotate;
  }
  return std::nullopt;
}

// Shifts the track's position and every position a line sets for itself by the same amount, and
// scales their font sizes by one ratio. Lines without values of their own are left without them.
// Works on the track passed in, not the controller's current one, which lets a drag pass its
// starting state each time.
void moveCaptionTrack(TimelineController& controller, const CaptionTrack& track, double dx,
                      double dy, double ratio, const std::string& key) {
  const auto scaled = [ratio](CaptionStyle style) {
    // A ratio of 1 skips the clamp too, so a pure move keeps a size outside 24 to 180 as it is.
    // Otherwise 100 at ratio 2 stops at 180.
    if (ratio != 1) style.size = fontSizeClamped(style.size * ratio);
    return style;
  };
  CaptionTrack next = track;
  next.x = std::clamp(track.x + dx, 0.0, 1.0);
  // Track and lines are clamped separately, so distances can shrink at an edge: with dy 0.1 a
  // track at 0.5 goes to 0.6, while a line at 0.9 stops at 0.95.
  next.y = std::clamp(track.y + dy, kCaptionTop, kCaptionBottom);
  next.style = scaled(track.style);
  bool anyOwnLook = false;
  if (track.lines && !track.lines->empty()) {
    std::vector<CaptionLine> lines = track.lines->toVector();
    for (CaptionLine& line : lines) {
      if (line.style) line.style = scaled(*line.style);
      if (line.y) line.y = std::clamp(*line.y + dy, kCaptionTop, kCaptionBottom);
      if (line.x) line.x = std::clamp(*line.x + dx, 0.0, 1.0);
      // An own animation counts as an own look as well, although the move does not alter it.
      anyOwnLook = anyOwnLook || line.style || line.y || line.x || line.animation;
    }
    next.lines = SharedList<CaptionLine>(std::move(lines));
  }
  // Moving a track whose lines have no look of their own does not mark it as edited, and a mark
  // already set is kept.
  next.edited = track.edited || anyOwnLook;
  updateCaptionTrack(controller, std::move(next), key);
}

}  // namespace tandrel
