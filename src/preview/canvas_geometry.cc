/*
 * Works out where the items of a reel sit on the canvas at one moment, and which of them lies
 * under a point. The frame functions turn stored fractions, scales and text styles into a centre,
 * a size and a rotation in canvas pixels. hitTestCanvas tries these frames from the topmost kind
 * of item down to the main segment and returns the first that contains the point. Sizes follow the
 * canvas passed in, so the same reel gives matching frames at different preview sizes.
 */
#include "preview/canvas_geometry.h"

#include <algorithm>
#include <cmath>

#include "captions/ass_text.h"
#include "captions/caption_look.h"
#include "captions/caption_text_style.h"
#include "captions/text_paragraph.h"
#include "core/db/row_records.h"
#include "timeline/caption_line_layout.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// These distances are canvas pixels and do not grow with the canvas.
constexpr double kTextSlack = 4;
constexpr double kMinCaptionSide = 24;
constexpr double kCaptionPadding = 12;
constexpr double kHandleOffset = 26;
constexpr double kHandleMargin = 12;

// The pointer refers into the map, so it is good only while that entry exists; null stands for
// both no id and an unknown one.
const MediaAsset* assetOf(const MediaAssetMap& assets, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto found = assets.find(*id);
  return found == assets.end() ? nullptr : &found->second;
}

// The drawing scale of stored lettering sizes: canvas width over the reel's
// output width.
double letteringScale(const CanvasGeometry& g) {
  // With an output width of 1080 and a canvas 360 wide, stored sizes are drawn at a third.
  return g.canvas.width / reelAspectWidth(g.controller.reel().aspectRatio);
}

// Upper-casing comes before measuring, since capitals usually have a different width from the
// letters stored.
TextExtent measure(const std::string& text, const CaptionStyle& style, double scale) {
  return measureTextParagraph(
      {style.upperCase ? upperCased(text) : text, toTextStyle(style, scale).first});
}

template <class Item>
bool showsAt(const Item& item, int64_t t) {
  // The end is exclusive, so of two items that meet at t only the later one shows.
  return item.start <= t && t < item.end;
}
// Clips store a duration instead of an end; this overload is preferred over the template for them.
bool showsAt(const VideoClip& clip, int64_t t) {
  return clip.start <= t && t < clip.start + clip.duration;
}

}  // namespace

// The crop window's aspect wins over the asset's, because the window is what shows. An asset
// counts only when both sides are at least 1, which also rules out a division by zero.
double overlayVideoAspect(const VideoClip& clip, const MediaAsset* asset) {
  if (clip.reframe && clip.reframe->aspect && *clip.reframe->aspect > 0) {
    return *clip.reframe->aspect;
  }
  if (asset && asset->width.value_or(0) >= 1 && asset->height.value_or(0) >= 1) {
    return double(*asset->width) / double(*asset->height);
  }
  return 16.0 / 9.0;
}

CanvasRect overlayVideoRect(const VideoClip& clip, const MediaAsset* asset, int64_t t,
                            CanvasSize canvas) {
  const double aspect = overlayVideoAspect(clip, asset);
  const TransformSample tr = clip.transformAt(t);
  // Scale is a fraction of the canvas width, and the height follows from the aspect; x and y give
  // the centre. On a 360 by 640 canvas, scale 0.5 with aspect 1, scaleY 1 and centre 0.5, 0.5
  // gives 180 by 180 at left 90, top 230.
  const double width = tr.scale * canvas.width;
  const double height = width / aspect * clip.scaleY;
  return {tr.x * canvas.width - width / 2, tr.y * canvas.height - height / 2, width, height};
}

// Zoom at a time offset into the segment. A ramp shorter than the segment eases from start to end
// and then holds the end value; otherwise the zoom runs evenly over the whole duration.
double segmentZoomAt(const SegmentSettings& settings, int64_t offset, int64_t duration) {
  const double z0 = settings.zoomStart;
  const double z1 = settings.zoomEnd;
  if (z1 == z0) return z0;
  const int64_t ramp = settings.zoomRampMs;
  if (ramp > 0 && ramp < duration) {
    const double s = std::clamp(double(offset) / double(ramp), 0.0, 1.0);
    // Smoothstep, flat at both ends. From 1 to 1.2 with a 1000 ms ramp, offset 250 gives s = 0.25,
    // an eased 0.15625 and a zoom of 1.03125.
    return z0 + (z1 - z0) * s * s * (3 - 2 * s);
  }
  if (duration <= 0) return z0;
  return z0 + (z1 - z0) * std::clamp(double(offset) / double(duration), 0.0, 1.0);
}

CanvasItemFrame videoClipFrame(const CanvasGeometry& g, const VideoClip& clip) {
  const CanvasRect rect =
      overlayVideoRect(clip, assetOf(g.assets, clip.assetId), g.timeMs, g.canvas);
  return {rect.centre(), {rect.width, rect.height}, clip.transformAt(g.timeMs).rotation};
}

CanvasItemFrame imageFrame(const CanvasGeometry& g, const ImageOverlay& image) {
  const TransformSample tr = image.transformAt(g.timeMs);
  const double width = tr.scale * g.canvas.width;
  // The height derives from the width, not from the canvas height, so scaleY acts as the image's
  // height over its width here.
  return {
      {tr.x * g.canvas.width, tr.y * g.canvas.height}, {width, image.scaleY * width}, tr.rotation};
}

CanvasItemFrame textFrame(const CanvasGeometry& g, const TextOverlay& text) {
  const TextExtent extent = measure(text.text, text.style, letteringScale(g));
  const TransformSample tr = text.transformAt(g.timeMs);
  // Without keyframes the sampled scale is ignored and the measured lettering alone sets the size;
  // position and rotation come from the sample either way.
  const double k = text.keyframes.empty() ? 1 : tr.scale;
  return {{tr.x * g.canvas.width, tr.y * g.canvas.height},
          {extent.width * k, extent.height * k},
          tr.rotation};
}

// Combines the track with the line's own animation, position and style. Frames must read the
// result rather than the track, or a line with its own look would be framed in the wrong place.
CaptionTrack captionLookFor(const TimelineController& controller, const CaptionLine& line) {
  return withLook(controller.composition().captions, line.animation, line.x, line.y, line.style);
}

CanvasItemFrame captionLineFrame(const CanvasGeometry& g, const CaptionLineLayout& layout) {
  const CaptionTrack look = captionLookFor(g.controller, layout.line);
  const CaptionTrack& track = g.controller.composition().captions;
  // The translation is measured only when it takes the place of the original and this line has
  // translated words; otherwise the original text sets the size.
  const bool replaced = track.translation &&
                        track.translation->mode == CaptionTranslationMode::replace &&
                        !layout.line.translatedWords.empty();
  const std::string text =
      replaced ? captionLineTranslatedText(layout.line) : captionLineText(layout.line);
  const TextExtent extent = measure(text, look.style, letteringScale(g));
  return {{look.x * g.canvas.width, look.y * g.canvas.height},
          {std::max(kMinCaptionSide, extent.width + kCaptionPadding),
           std::max(kMinCaptionSide, extent.height + kCaptionPadding)},
          0};
}

CanvasItemFrame segmentFrame(const CanvasGeometry& g, const PlacedSegment& p) {
  const double W = g.canvas.width;
  const double H = g.canvas.height;
  CanvasSize base{W, H};
  const ReframeMode mode = g.controller.reel().reframe;
  if (mode == ReframeMode::fitBlur || mode == ReframeMode::fitBlack) {
    double mediaWidth = 1920, mediaHeight = 1080;
    if (const MediaAsset* asset = assetOf(g.assets, p.segment.assetId);
        asset && asset->width && asset->height) {
      mediaWidth = double(*asset->width);
      mediaHeight = double(*asset->height);
    }
    const double m = mediaWidth / std::max(mediaHeight, 1.0);
    // The fit modes show the whole picture, so the frame is the largest box of its aspect inside
    // the canvas: 16:9 media on 360 by 640 gives 360 by 202.5. In other modes the frame starts
    // from the full canvas.
    base = W / H < m ? CanvasSize{W, W / m} : CanvasSize{m * H, H};
  }
  const double z = segmentZoomAt(p.settings, g.timeMs - p.startMs, p.durationMs);
  const TransformSample tr = p.transformAt(g.timeMs);
  // Here x and y are offsets from the canvas centre, so 0 is centred, whereas for overlays 0.5 is.
  return {{W / 2 + tr.x * W, H / 2 + tr.y * H},
          {base.width * z * tr.scale, base.height * z * tr.scale * p.settings.scaleY},
          tr.rotation};
}

// Lines come back in track order; hitTestCanvas walks them backwards so that the last one wins. A
// line without a layout is skipped.
std::vector<CaptionLineLayout> captionLinesAt(const TimelineController& controller, int64_t t) {
  const CaptionTrack& track = controller.composition().captions;
  std::vector<CaptionLineLayout> showing;
  if (!track.enabled || !track.lines) return showing;
  for (const CaptionLine& line : *track.lines) {
    auto laidOut = layoutCaptionLine(controller.layout(), line, track.synced);
    if (laidOut && laidOut->start <= t && t < laidOut->end) showing.push_back(std::move(*laidOut));
  }
  return showing;
}

const PlacedSegment* placedSegmentAt(const TimelineController& controller, int64_t t) {
  const TimelineLayout& layout = controller.layout();
  const auto& placements = layout.placements;
  if (placements.empty() || layout.isUncoveredAt(t)) return nullptr;
  // Going backwards, the first placement whose overlap with its predecessor is over wins. One that
  // starts at 4000 with an overlap of 500 takes over at 4500, and until then the earlier one is
  // returned. Stopping at 1 keeps the unsigned index from wrapping and leaves the first placement
  // as the fallback.
  for (std::size_t i = placements.size() - 1; i >= 1; --i) {
    if (placements[i].startMs + placements[i].overlapMs <= t) return &placements[i];
  }
  return &placements.front();
}

std::optional<SelectedItem> hitTestCanvas(const CanvasGeometry& g, CanvasPoint p) {
  // Items may reach beyond the canvas, but a press out there hits nothing.
  if (p.x < 0 || p.y < 0 || p.x >= g.canvas.width || p.y >= g.canvas.height) return std::nullopt;
  const int64_t t = g.timeMs;
  // A local copy that the loops below iterate over. Captions and the main segment are looked up
  // through the controller instead.
  const ReelComposition c = g.controller.composition().withoutDisabledItems();
  // Texts are found even on hidden or locked tracks: their frames are where
  // the user sees lettering, whatever the track's state.
  for (auto text = c.texts.items().rbegin(); text != c.texts.items().rend(); ++text) {
    if (showsAt(*text, t) && textFrame(g, *text).contains(p, kTextSlack)) {
      return SelectedItem{SelectionKind::text, text->id};
    }
  }
  const auto lines = captionLinesAt(g.controller, t);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (captionLineFrame(g, *line).contains(p, kTextSlack)) {
      return SelectedItem{SelectionKind::captions, line->line.id};
    }
  }
  // Later tracks are tried first, and within a track images come before videos, each from last to
  // first. Changing this order changes which of two overlapping items a press selects.
  for (auto track = c.tracks.items().rbegin(); track != c.tracks.items().rend(); ++track) {
    if (track->hidden || track->locked) continue;
    for (auto image = c.images.items().rbegin(); image != c.images.items().rend(); ++image) {
      if (image->trackId == track->id && showsAt(*image, t) && imageFrame(g, *image).contains(p)) {
        return SelectedItem{SelectionKind::image, image->id};
      }
    }
    for (auto clip = c.videos.items().rbegin(); clip != c.videos.items().rend(); ++clip) {
      if (clip->trackId == track->id && showsAt(*clip, t) && videoClipFrame(g, *clip).contains(p)) {
        return SelectedItem{SelectionKind::video, clip->id};
      }
    }
  }
  // Tried last, since the main segment lies beneath the rest and often fills the canvas; tried
  // earlier, it would take presses meant for overlays.
  if (const PlacedSegment* placement = placedSegmentAt(g.controller, t);
      placement && !c.mainTrack.hidden && !c.mainTrack.locked &&
      segmentFrame(g, *placement).contains(p)) {
    return SelectedItem{SelectionKind::segment, placement->segment.id};
  }
  return std::nullopt;
}

CanvasPoint rotationHandlePosition(const CanvasItemFrame& frame, const CanvasRect& canvasRect,
                                   CanvasSize layerSize) {
  // The layer's bounds expressed in canvas coordinates: a canvas that starts 100 pixels into the
  // layer gives a left bound of -100.
  const CanvasRect visible{-canvasRect.left, -canvasRect.top, layerSize.width, layerSize.height};
  // The offset is in the frame's own axes, so the handle turns with the item. For a frame 200 high
  // it sits at local y 126.
  const CanvasPoint below = frame.toCanvas({0, frame.size.height / 2 + kHandleOffset});
  const bool fits =
      below.x >= visible.left + kHandleMargin && below.x <= visible.right() - kHandleMargin &&
      below.y >= visible.top + kHandleMargin && below.y <= visible.bottom() - kHandleMargin;
  if (fits) return below;
  // Too close to the layer's edge or beyond it, the handle moves inside the frame, to local y 74
  // in the same example, where it can still be reached if the item's lower edge is near the
  // layer's border.
  return frame.toCanvas({0, frame.size.height / 2 - kHandleOffset});
}

}  // namespace tandrel
