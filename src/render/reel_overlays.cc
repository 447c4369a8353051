/*
 * Draws what lies above the main picture by appending filter statements to the reel's FFmpeg
 * graph. The entry point walks the tracks in order and threads one label, `v`, through them: each
 * item reads the picture made so far and returns the label of the new one, so later items cover
 * earlier ones. Clips and images first become a transparent layer with position expressions, which
 * is then laid over `v` for its time window. Effect tracks filter `v` itself. A shared counter
 * keeps the labels of different items apart.
 */
#include <algorithm>
#include <variant>

#include "render/effect_filters.h"
#include "render/grade_filters.h"
#include "render/overlay_filters.h"
#include "render/reel_graph.h"
#include "render/segment_transform.h"

namespace tandrel {
namespace {

using graph_text::bracket;
using graph_text::num;
using graph_text::sec;

bool isVisual(TrackKind kind) {
  return kind == TrackKind::video || kind == TrackKind::sticker || kind == TrackKind::effect;
}

// Halving, rounding and doubling keeps the width even: 0.125 of 1080 gives 67.5, then 68, then
// 136. Both clamp bounds are even too, so clamping cannot make it odd.
int overlayWidth(double width, int frameWidth) {
  return std::clamp(2 * static_cast<int>(std::lround(width * frameWidth / 2)), 2, 16384);
}

// Splits a keyframed layer's filters before its trailing per-frame scale,
// which must come after every filter that keeps the first frame's size.
std::pair<std::string, std::string> splitFrameScale(const std::string& filters) {
  const auto at = filters.rfind(",scale=w='trunc(iw*");
  // A match counts only if it is evaluated per frame; a fixed scale stays in the first part. The
  // second part keeps its leading comma, so the two parts can be joined again with other filters
  // between them.
  if (at == std::string::npos || filters.find(":eval=frame", at) == std::string::npos)
    return {filters, ""};
  return {filters.substr(0, at), filters.substr(at)};
}

// Inserts `before` and `after` around the first ",format=rgba".
std::string aroundRgba(const std::string& filters, const std::string& before,
                       const std::string& after) {
  const std::string rgba = ",format=rgba";
  const auto at = filters.find(rgba);
  if (at == std::string::npos) return filters;
  return filters.substr(0, at) + before + rgba + after + filters.substr(at + rgba.size());
}

// `chain` has no leading comma, because the image path puts it straight after the input label. `x`
// and `y` are overlay expressions for the layer's top left corner, with W and H the reel's size
// and w and h the layer's.
struct LayerText {
  std::string chain;  // filters after the head chain
  std::string x;
  std::string y;
};

// The placed layer of a video clip or an image: size, effects, mask,
// rotation, opacity and animation; per-frame scales last.
template <typename Item>
LayerText layerChain(const Item& item, int64_t start, const OverlayMotion& motion,
                     const ClipEffectsChain& effects, int W, int width) {
  // With keyframes, the item's own x, y, rotation and opacity and the `width` argument are not
  // read; only `scaleY` still applies.
  if (!item.keyframes.empty()) {
    const auto t = keyframedTransformFilter(item.keyframes, start, W, item.scaleY, motion.scale);
    const auto [head, frameScale] = splitFrameScale(t.filters);
    return {aroundRgba(head, effects.filters, maskAlphaFilter(item.mask)) + motion.fades +
                frameScale + effects.frameScales,
            t.x + "*W-w/2" + effects.x, t.y + "*H-h/2" + effects.y + motion.y};
  }
  // The format comes before mask, rotation and opacity because they work on the alpha channel.
  // Positions are centres as fractions of the frame: x 0.5 on a 1080 wide reel puts a 540 wide
  // layer at 540 - 270 = 270.
  return {widthScaleFilter(width, item.scaleY) + effects.filters + ",format=rgba" +
              maskAlphaFilter(item.mask) + rotateFilterSuffix(item.rotation) +
              (item.opacity < 1 ? ",colorchannelmixer=aa=" + num(item.opacity) : "") +
              motion.fades + animationScaleFilter(motion.scale) + effects.frameScales,
          num(item.x) + "*W-w/2" + effects.x, num(item.y) + "*H-h/2" + effects.y + motion.y};
}

std::string emitVideoClip(ReelGraph& g, const VideoClip& clip, const Track& track, size_t k,
                          const std::string& v, const std::string& seconds) {
  const ReelRenderRequest& r = g.request;
  const std::string idx = std::to_string(k);
  const int64_t span = clip.sourceSpanMs();
  // The options precede the file, so they seek and limit the input itself. The index is used again
  // below for the clip's sound.
  const int n =
      g.addInput({"-ss", sec(clip.sourceIn), "-t", sec(span)}, inputFile(clip.path, clip.path));
  std::string picture = std::to_string(n) + ":v";
  if (const auto matte = clip.matteIfCovering()) {
    // The matte file begins at `sourceStart` of the source, so its seek is relative to that: a
    // clip from 5000 ms with a matte from 2000 ms reads the matte from 3000 ms.
    const int m = g.addInput({"-ss", sec(clip.sourceIn - matte->sourceStart), "-t", sec(span)},
                             inputFile(matte->path, matte->path));
    // Both streams restart at zero so that their frames pair up, and the matte is scaled to the
    // video because alphamerge needs equal sizes.
    g.emit(bracket(picture) + "setpts=PTS-STARTPTS[mv" + idx + "]");
    g.emit("[" + std::to_string(m) + ":v]setpts=PTS-STARTPTS,format=gray[mm" + idx + "]");
    g.emit("[mm" + idx + "][mv" + idx + "]scale2ref[mms" + idx + "][mvs" + idx + "]");
    g.emit("[mvs" + idx + "][mms" + idx + "]alphamerge[ma" + idx + "]");
    picture = "ma" + idx;
  }
  // Moves the clip to reel time: at speed 2 and start 4000 ms, the frame 3 s into the clip shows
  // at 3/2 + 4 = 5.5 s.
  std::string head = reframeCropFilter(clip) + "setpts=(PTS-STARTPTS)" +
                     (clip.speed != 1 ? "/" + num(clip.speed) : "") + "+" + sec(clip.start) + "/TB";
  // FFmpeg reads untagged pictures as BT.601; untagged HD video is BT.709,
  // as the segments count it: tagged so, the layer's conversion reads it so.
  const auto probed = r.overlayFiles.find(clip.path);
  if (probed != r.overlayFiles.end()) {
    const RenderAsset& a = probed->second;
    if (a.colorSpace && a.colorSpace->empty() && !a.rgb && a.height >= 720)
      head += ",setparams=colorspace=bt709";
  }
  // Keying runs before the look, so the key colour is compared with the clip's colours before the
  // preset changes them.
  if (clip.chromaKey) head += "," + chromaKeyFilter(*clip.chromaKey);
  if (clip.filter != FilterPreset::none) {
    SegmentSettings look;
    look.filter = clip.filter;
    for (const auto& f : colorAdjustFilters(look.colorAdjustValues())) head += "," + f;
  }
  const ClipEffectsChain effects =
      clipEffectsChain(clip.clipEffects, clip.start, clip.duration, r.width);
  const OverlayMotion motion =
      overlayAnimation(clip.animationIn, clip.animationOut, clip.endMs(), clip.start);
  LayerText layer =
      layerChain(clip, clip.start, motion, effects, r.width, overlayWidth(clip.width, r.width));
  // The layer's size scale also takes the video to RGB: without full chroma
  // interpolation a shrunk picture's colours come out up to 10 levels off.
  if (const auto at = layer.chain.find(":flags=lanczos");
      probed != r.overlayFiles.end() && at != std::string::npos)
    layer.chain.insert(at + 14, "+full_chroma_int");
  g.emit(bracket(picture) + head + "," + layerToReel(layer.chain, clip.blend) + "[ov" + idx + "]");
  const std::string out = "vo" + idx;
  g.emit(overlayNodeFilter(v, clip.blend, "ov" + idx, betweenExpr(clip.start, clip.endMs()), r.fps,
                           r.height, out, seconds, r.width, layer.x, layer.y, true));
  if (clip.keepAudio && !track.muted && clip.volume > 0)
    emitOverlayVideoSound(g, clip, track, n, k);
  return out;
}

std::string emitImage(ReelGraph& g, const ImageOverlay& image, size_t k, const std::string& v,
                      const std::string& seconds) {
  const ReelRenderRequest& r = g.request;
  const std::string idx = std::to_string(k);
  std::vector<std::string> options = image.isGif() ? std::vector<std::string>{"-ignore_loop", "0"}
                                                   : std::vector<std::string>{"-loop", "1"};
  // A looped still never ends by itself, so this limit is required. The image runs from reel time
  // zero, which is why it needs no shift to its start as a clip does.
  options.insert(options.end(), {"-t", seconds});
  const int n = g.addInput(options, inputFile(image.path, image.path));
  const OverlayMotion motion = overlayAnimation(image.animationIn, image.animationOut, image.end,
                                                image.start, image.kenBurns);
  const LayerText layer =
      layerChain(image, image.start, motion, ClipEffectsChain{}, r.width,
                 std::max(1, static_cast<int>(std::lround(image.width * r.width))));
  g.emit("[" + std::to_string(n) + ":v]" +
         (image.chromaKey ? chromaKeyFilter(*image.chromaKey) + "," : "") +
         layerToReel(layer.chain, image.blend) + "[img" + idx + "]");
  const std::string out = "vi" + idx;
  g.emit(overlayNodeFilter(v, image.blend, "img" + idx, betweenExpr(image.start, image.end), r.fps,
                           r.height, out, seconds, r.width, layer.x, layer.y));
  return out;
}

}  // namespace

std::string emitOverlayTracks(ReelGraph& g, std::string v) {
  const ReelComposition& c = g.composition;
  const std::string seconds = sec(g.layout.layerEndMs());
  // Counts across all tracks and item kinds; restarting it per track would repeat labels such as
  // "ov0" in the graph.
  size_t k = 0;
  for (const Track& track : c.tracks) {
    if (track.hidden || !isVisual(track.kind)) continue;
    if (track.kind == TrackKind::effect) {
      for (const EffectClip& effect : c.effects) {
        // An effect changes everything composited so far, and leaves the tracks after it
        // untouched.
        if (effect.trackId != track.id || effect.duration <= 0) continue;
        const std::string out = "fx" + std::to_string(k++);
        g.emit(effectNodeFilter(effect, v, out, g.request.height, g.request.width));
        v = out;
      }
      continue;
    }
    using Item = std::variant<const VideoClip*, const ImageOverlay*>;
    std::vector<std::pair<int64_t, Item>> items;
    for (const VideoClip& clip : c.videos)
      if (clip.trackId == track.id) items.emplace_back(clip.start, &clip);
    for (const ImageOverlay& image : c.images)
      if (image.trackId == track.id) items.emplace_back(image.start, &image);
    // Later starts are drawn on top. The sort must be stable: on equal starts, videos stay before
    // images, so the image covers the video.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [start, item] : items) {
      if (const auto* clip = std::get_if<const VideoClip*>(&item))
        v = emitVideoClip(g, **clip, track, k, v, seconds);
      else
        v = emitImage(g, *std::get<const ImageOverlay*>(item), k, v, seconds);
      ++k;
    }
  }
  return v;
}

}  // namespace tandrel
