// The overlay layers of the compositor: videos of the video tracks, images
// and stickers.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "color/crop_rect.h"
#include "core/db/row_records.h"
#include "fx/pan_position.h"
#include "preview/overlay_animation.h"
#include "preview/picture_cache.h"
#include "preview/preview_compositor.h"
#include "preview/segment_framing_steps.h"
#include "preview/shader_views.h"
#include "timeline/clip_color_matrix.h"
#include "timeline/overlay_items.h"
#include "timeline/segment_settings.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// Shown while an overlay video has neither a frame nor a thumbnail.
constexpr SceneColor kNoPictureColor{0, 0, 0, 0x73 / 255.0f};
// The broken-image icon's white.
constexpr double kBrokenIconAlpha = 0x8A / 255.0;

SceneNodePtr overlayStack(std::vector<SceneNodePtr> children) {
  return sceneNode(StackNode{std::move(children)});
}

// Without a default case a compiler can warn when a new blend is not mapped; the return after the
// switch covers values outside the enumerators.
BlendMode blendModeOf(OverlayBlend blend) {
  switch (blend) {
    case OverlayBlend::normal:
      return BlendMode::srcOver;
    case OverlayBlend::screen:
      return BlendMode::screen;
    case OverlayBlend::multiply:
      return BlendMode::multiply;
    case OverlayBlend::overlay:
      return BlendMode::overlay;
    case OverlayBlend::darken:
      return BlendMode::darken;
    case OverlayBlend::lighten:
      return BlendMode::lighten;
    case OverlayBlend::add:
      return BlendMode::plus;
    case OverlayBlend::softLight:
      return BlendMode::softLight;
    case OverlayBlend::hardLight:
      return BlendMode::hardLight;
    case OverlayBlend::difference:
      return BlendMode::difference;
    case OverlayBlend::colorDodge:
      return BlendMode::colorDodge;
    case OverlayBlend::colorBurn:
      return BlendMode::colorBurn;
  }
  return BlendMode::srcOver;
}

// A picture frame torn across, drawn in white filling the width × height
// box with a margin.
void paintBrokenImageIcon(cairo_t* cr, double width, double height) {
  // The icon is a centred square of three quarters of the shorter side: a 200 × 100 box gives 75,
  // placed at 62.5 and 12.5.
  const double side = std::min(width, height) * 0.75;
  // Written as a negation to catch NaN as well. A scale of 0 would put the Cairo context into an
  // error state that stops all later drawing on it.
  if (!(side > 0)) return;
  cairo_save(cr);
  cairo_translate(cr, (width - side) / 2, (height - side) / 2);
  // From here on coordinates and line width are on a 24 × 24 grid, so the stroke grows with the
  // icon: 6.25 wide for a side of 75.
  cairo_scale(cr, side / 24, side / 24);
  cairo_set_source_rgba(cr, 1, 1, 1, kBrokenIconAlpha);
  cairo_set_line_width(cr, 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The upper piece: the frame's top with a jagged lower edge.
  cairo_move_to(cr, 4, 12);
  cairo_line_to(cr, 4, 4);
  cairo_line_to(cr, 20, 4);
  cairo_line_to(cr, 20, 10);
  cairo_line_to(cr, 16, 13);
  cairo_line_to(cr, 12, 10);
  cairo_line_to(cr, 8, 13);
  cairo_close_path(cr);
  cairo_stroke(cr);
  // The lower piece, moved down along the tear.
  cairo_move_to(cr, 4, 16);
  cairo_line_to(cr, 8, 17);
  cairo_line_to(cr, 12, 14);
  cairo_line_to(cr, 16, 17);
  cairo_line_to(cr, 20, 14);
  cairo_line_to(cr, 20, 20);
  cairo_line_to(cr, 4, 20);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Scaled by (sx, sy), faded to opacity and turned by degrees, all about the
// centre of box.
SceneNodePtr placedAbout(const CanvasRect& box, double sx, double sy, double opacity,
                         double degrees, SceneNodePtr content) {
  const CanvasPoint c = box.centre();
  // A fully opaque layer gets no opacity node, and a negative opacity counts as 0.
  if (opacity < 1) content = sceneNode(OpacityNode{std::max(0.0, opacity), std::move(content)});
  // Reads from right to left: centre to the origin, scale, turn, move back. Scaling before turning
  // keeps an uneven stretch, such as an image's scaleY, along the content's own axes instead of
  // skewing it.
  return sceneNode(TransformNode{SceneAffine::translation(c.x, c.y) *
                                     SceneAffine::rotation(degrees) * SceneAffine::scaling(sx, sy) *
                                     SceneAffine::translation(-c.x, -c.y),
                                 std::move(content)});
}

// The effects that videoClipLayer carries out on the box and its scale. This list must match the
// branches there: a type missing here would be applied twice, one missing there not at all.
bool movesTheBox(EffectType type) {
  return type == EffectType::shake || type == EffectType::zoomPulse || type == EffectType::zoomIn;
}

// NaN needs its own test because std::clamp would pass it through and spoil the box it moves.
double effectIntensity(double k) { return std::isnan(k) ? 0 : std::clamp(k, 0.0, 1.0); }

// A picture file as the cache has it; without a cache every picture is
// still being read.
PictureLookup pictureIn(PictureCache* pictures, const std::string& path,
                        const std::string& holder) {
  if (!pictures) return {.status = PictureStatus::loading};
  return pictures->lookup(path, holder);
}

// The source's thumbnail, while it can be shown.
std::shared_ptr<const ScenePixels> thumbnailOf(PictureCache* pictures, const MediaAsset* asset) {
  if (!asset || !asset->thumbnailPath) return nullptr;
  // The prefix keeps this holder apart from the "image:" holders in imageLayer, even where the ids
  // are equal.
  return pictureIn(pictures, *asset->thumbnailPath, "thumbnail:" + asset->id).pixels;
}

}  // namespace

// The area node confines the shader to box, so its sampling refers to the clip or image and not to
// the whole canvas. The key colour is passed as its cb and cr values.
SceneNodePtr PreviewCompositor::withChromaKey(const ChromaKey* key, SceneNodePtr child,
                                              const CanvasRect& box, bool highDefinition,
                                              double pixelScale, double devicePixelRatio) {
  if (!key) return child;
  const KeyChroma chroma = keyColorChroma(key->color);
  const ShaderViewScale scale{.devicePixelRatio = devicePixelRatio};
  return sceneNode(AreaNode{
      box, chromaKeyShaderView(chroma.cb, chroma.cr, key->similarity, key->blend, pixelScale,
                               highDefinition, keySpillChannel(*key), scale, std::move(child))});
}

// The window's fractions are measured on the area node's box, so callers choose what they refer to
// by the box they pass.
SceneNodePtr PreviewCompositor::withMask(const PowerWindow* window, SceneNodePtr child,
                                         const CanvasRect& box) {
  if (!window) return child;
  return sceneNode(
      AreaNode{box, shapeMaskShaderView(static_cast<int>(window->shape), window->x, window->y,
                                        window->w, window->h, window->angle, window->feather,
                                        window->inverted, std::move(child))});
}

// Enlarges the whole child until its crop covers box, then clips the rest away. For the middle
// half of a box 200 wide, the child is placed 400 wide from -100: it is scaled by 2, its point at
// 50 lands on 0 and the one at 150 on 200. The box's sides are divisors, so neither may be 0.
SceneNodePtr PreviewCompositor::cropToBox(const SourceRect& crop, const CanvasRect& box,
                                          SceneNodePtr child) {
  const CanvasRect placed = cropPlacement(crop, {box.width, box.height});
  const SceneAffine toPlaced =
      SceneAffine::translation(box.left + placed.left, box.top + placed.top) *
      SceneAffine::scaling(placed.width / box.width, placed.height / box.height) *
      SceneAffine::translation(-box.left, -box.top);
  return sceneNode(ClipNode{box, sceneNode(TransformNode{toPlaced, std::move(child)})});
}

// Recasts each clip effect as an effect that spans the whole clip, so that applyEffect serves
// clips and effect tracks alike. Each one works on the result of those before it, which makes the
// list order visible.
SceneNodePtr PreviewCompositor::applyClipEffects(const VideoClip& clip, SceneNodePtr content,
                                                 const CanvasRect& box,
                                                 const EffectContext& build) {
  EffectContext context = build;
  // Tells the effects that the picture fills the clip's box and not the canvas.
  context.pictureBox = box;
  bool applied = false;
  for (const ClipEffect& effect : clip.clipEffects.items()) {
    if (movesTheBox(effect.type)) continue;
    const EffectClip asClip{.type = effect.type,
                            .start = clip.start,
                            .duration = clip.duration,
                            .intensity = effect.intensity};
    content = applyEffect(asClip, overlayStack({std::move(content)}), context);
    applied = true;
  }
  // Shader looks and blurs see the clip's box, not the whole canvas.
  return applied ? sceneNode(AreaNode{box, std::move(content)}) : content;
}

// Settles the box first, then wraps the content step by step: matte, crop, key, mask, filter,
// effects and at last the placement. The order matters. The matte has to meet the video before the
// crop, while both still fill the same box, and the mask comes after it so that its fractions
// refer to the cropped picture.
SceneNodePtr PreviewCompositor::videoClipLayer(const VideoClip& clip,
                                               const EffectContext& build) const {
  // Stays null for a clip without an asset id or with an unknown one; the clip is still drawn,
  // without a thumbnail if no player is ready.
  const MediaAsset* asset = nullptr;
  if (assets && clip.assetId) {
    if (auto found = assets->find(*clip.assetId); found != assets->end()) asset = &found->second;
  }
  // A stored size below 1 counts as missing, as for the box.
  const CanvasSize source = segmentSourceSize(asset);
  const CanvasSize canvas = build.canvas;
  CanvasRect box = overlayVideoRect(clip, asset, timeMs, canvas);

  // Shake moves the box; zoomPulse and zoomIn scale it.
  double u = 1;
  const double seconds = static_cast<double>(timeMs) / 1000;
  const double startSeconds = static_cast<double>(clip.start) / 1000;
  for (const ClipEffect& effect : clip.clipEffects.items()) {
    const double v = effectIntensity(effect.intensity);
    if (effect.type == EffectType::shake) {
      // At full intensity the box swings by up to 2% of the canvas, 20 pixels on a width of 1000.
      // The offsets depend only on the time, so the same moment looks the same in each build, and
      // the unequal rates keep the motion off a straight line.
      box.left += 0.02 * canvas.width * v * std::sin(43 * seconds);
      box.top += 0.02 * canvas.height * v * std::sin(31 * seconds + 1.3);
    } else if (effect.type == EffectType::zoomPulse) {
      // Counted from the clip's start, so the pulse begins at scale 1. At full intensity it
      // reaches 1.12 after 0.25 s and is back at 1 after 0.5 s. Factors multiply, so several zoom
      // effects compound.
      u *= 1 + 0.12 * v * std::abs(std::sin(2 * std::numbers::pi * (seconds - startSeconds)));
    } else if (effect.type == EffectType::zoomIn) {
      u *= zoomInScale({.type = effect.type,
                        .start = clip.start,
                        .duration = clip.duration,
                        .intensity = effect.intensity},
                       timeMs);
    }
  }
  const OverlayAnimationState motion = animationAt(clip, timeMs);
  // dy is a share of the canvas height. The animation's scale and opacity wait for placedAbout at
  // the end.
  box.top += motion.dy * canvas.height;

  // The players are looked up by id: the bare clip id for the video, "mask:" and the id for its
  // matte.
  VideoOutput* output = layerPlayers ? layerPlayers(clip.id) : nullptr;
  SceneNodePtr content;
  if (output) {
    content = sceneNode(VideoNode{.output = output,
                                  .box = box,
                                  .fit = VideoFit::fill,
                                  .fillBlack = true,
                                  .lowQuality = true});
  } else if (auto thumbnail = thumbnailOf(pictures, asset)) {
    content = sceneNode(ImageNode{std::move(thumbnail), box});
  } else {
    content = sceneNode(SolidNode{box, kNoPictureColor});
  }

  // The matte is merged only with a real video picture, not with the thumbnail or the black box.
  // While the matte's player is not ready the clip shows unmatted.
  if (const auto matte = clip.matteIfCovering(); matte && output && layerPlayers) {
    if (VideoOutput* matteOutput = layerPlayers("mask:" + clip.id)) {
      content = maskMergeShaderView(box, std::move(content),
                                    sceneNode(VideoNode{.output = matteOutput,
                                                        .box = box,
                                                        .fit = VideoFit::fill,
                                                        .fillBlack = true,
                                                        .lowQuality = true}));
    }
  }

  if (clip.reframe) {
    // The floor of 1 on the height avoids a division by 0.
    const double sourceAspect = source.width / std::max(source.height, 1.0);
    const double aspect = clip.reframe->aspect.value_or(0);
    // The pan is looked up at the source's time, so it follows the footage and not the clip's
    // place on the reel. An absent or non-positive aspect means the source's own.
    const SourceRect crop =
        cropRectForAspect(panPositionAt(*clip.reframe, videoClipSourceTimeAt(clip, timeMs)),
                          clip.reframe->y, sourceAspect, aspect > 0 ? aspect : sourceAspect);
    content = cropToBox(crop, box, std::move(content));
  }

  // The sample spacing is two source pixels measured on the canvas: a source 1920 wide in a box of
  // 480 gives 2 × 480 / 1920 = 0.5. The clamp keeps a width of 0 out of the division.
  content = withChromaKey(
      clip.chromaKey ? &*clip.chromaKey : nullptr, std::move(content), box, source.height >= 720,
      2 * box.width / std::clamp(source.width, 1.0, 16384.0), build.devicePixelRatio);
  content = withMask(clip.mask ? &*clip.mask : nullptr, std::move(content), box);

  if (clip.filter != FilterPreset::none) {
    // The matrix builder takes segment settings, so a default set carries just the filter. Its
    // doubles are narrowed to the floats the scene node holds.
    SegmentSettings settings;
    settings.filter = clip.filter;
    const ClipColorMatrix m = buildClipColorMatrix(settings);
    std::array<float, 20> matrix{};
    std::ranges::transform(m, matrix.begin(), [](double v) { return static_cast<float>(v); });
    content = sceneNode(ColorMatrixNode{matrix, std::move(content)});
  }
  content = applyClipEffects(clip, std::move(content), box, build);

  const TransformSample transform = clip.transformAt(timeMs);
  // Effect zoom and animation scale multiply, as do the two opacities: 0.8 and 0.5 give 0.4.
  // Scaling the finished layer takes its mask and effects along.
  return placedAbout(box, u * motion.scale, u * motion.scale,
                     std::clamp(transform.opacity * motion.opacity, 0.0, 1.0), transform.rotation,
                     std::move(content));
}

// Places the picture in a square whose side is a share of the canvas width, with x and y naming
// its centre. On a canvas 400 wide, scale 0.25 at x 0.5 gives a side of 100 from 150 to 250.
SceneNodePtr PreviewCompositor::imageLayer(const ImageOverlay& image,
                                           const EffectContext& build) const {
  const CanvasSize canvas = build.canvas;
  const TransformSample transform = image.transformAt(timeMs);
  const OverlayAnimationState motion = animationAt(image, timeMs);
  const double side = transform.scale * canvas.width;
  const CanvasRect box{transform.x * canvas.width - side / 2,
                       transform.y * canvas.height - side / 2 + motion.dy * canvas.height, side,
                       side};

  const PictureLookup picture = pictureIn(pictures, image.path, "image:" + image.id);
  SceneNodePtr content;
  // Tested before the pixels, so a file that is missing or unreadable shows the icon even if the
  // lookup also carries a picture.
  if (picture.status == PictureStatus::missing || picture.status == PictureStatus::failed) {
    content = sceneNode(PainterNode{box, paintBrokenImageIcon});
  } else if (picture.pixels) {
    // Fits the whole picture into the square: 800 × 400 in a side of 100 becomes 100 × 50, 25
    // below the top.
    const CanvasRect fitted =
        placeVideo(VideoFit::contain, box, picture.pixels->width, picture.pixels->height).target;
    content = sceneNode(ImageNode{picture.pixels, fitted});
    // The window's fractions are of the picture itself.
    content = withMask(image.mask ? &*image.mask : nullptr, std::move(content), fitted);
    // Unlike the mask, the key covers the whole square. Its sample spacing follows the side and
    // not the file's pixel count: 0.2 for a side of 100.
    content = withChromaKey(image.chromaKey ? &*image.chromaKey : nullptr, std::move(content), box,
                            false, side / 500, build.devicePixelRatio);
    // Blended after mask and key, so only what they leave visible mixes with the layers beneath.
    // The broken-image icon skips all three.
    content = sceneNode(BlendBox{blendModeOf(image.blend), std::move(content)});
  } else {
    return nullptr;  // still being read, nothing shown before it
  }
  // scaleY stretches the height alone, about the centre: at 1.5 a square of 100 becomes 150 tall,
  // growing by 25 above and below.
  return placedAbout(box, motion.scale, motion.scale * image.scaleY,
                     std::clamp(transform.opacity * motion.opacity, 0.0, 1.0), transform.rotation,
                     std::move(content));
}

}  // namespace tandrel
