/*
 * Builds the filter text that shapes a layer and lays it on the reel; the functions return strings
 * and share no state. overlayAnimation describes the motion as expressions, animationScaleFilter
 * makes a filter of its scale part, and layerToReel ends the layer's chain in the reel's colours.
 * overlayNodeFilter then places the layer, and it must be given the same blend mode as
 * layerToReel, because both choose between RGB and YUV by it.
 */
#include "render/overlay_filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/filter_numbers.h"
#include "fx/pan_position.h"
#include "render/reel_graph.h"
#include "render/segment_framing.h"
#include "timeline/overlay_items.h"

namespace tandrel {
namespace {

using graph_text::bracket;
using graph_text::fixed6;
using graph_text::num;
using graph_text::sec;

}  // namespace

std::string betweenExpr(int64_t startMs, int64_t endMs) {
  return "between(t," + sec(startMs) + "," + sec(endMs) + ")";
}

namespace {

// The reel is BT.709 limited range; left to itself, 5.1 codes an RGB layer
// with BT.601 when `overlay` asks for YUV.
constexpr std::string_view kLayerColour =
    "out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int";
// Without a size this scale converts colours only; yuva420p keeps the alpha plane that the overlay
// needs.
std::string layerScale() { return "scale=" + std::string(kLayerColour) + ",format=yuva420p"; }

}  // namespace

std::string layerToReel(const std::string& chain, OverlayBlend blend) {
  // A blended layer stays RGB: the blend converts the result itself.
  if (!ffmpegBlendMode(blend).empty()) return chain;
  // 5.1 stalls when a scale follows one that changes size frame by frame, so
  // such a last scale converts the colours itself.
  const std::string_view perFrame = "eval=frame";
  // The ":" adds options to the last scale instead of starting a new filter. The test reads the
  // end of the text, so anything put after animationScaleFilter's output would lead to the
  // separate scale below.
  if (chain.ends_with(perFrame))
    return chain + ":" + std::string(kLayerColour) + ",format=yuva420p";
  return chain + "," + layerScale();
}

std::string overlayNodeFilter(const std::string& base, OverlayBlend blend,
                              const std::string& overlay, const std::string& enable, int fps,
                              int height, const std::string& out, const std::string& seconds,
                              int width, const std::string& x, const std::string& y,
                              bool mayEndEarly) {
  const std::string e = mayEndEarly ? ":eof_action=pass" : "";
  const std::string_view mode = ffmpegBlendMode(blend);
  // format=auto: the layer may change size frame by frame (animated scales).
  if (mode.empty())
    return bracket(base) + bracket(overlay) + "overlay=x='" + x + "':y='" + y + "'" + e +
           ":format=auto:enable='" + enable + "'" + bracket(out);
  // Ending the inner labels with the node's output label keeps several nodes in one graph apart,
  // provided their outputs differ.
  const auto l = [&](const std::string& name) { return bracket(name + out); };
  // The layer goes on a transparent canvas of the reel's size and is split into colour and alpha.
  // One copy of the base is blended with the colour, the result takes the layer's alpha back, and
  // that picture is laid on the other copy, so the base shows unchanged where the layer is
  // transparent. A link label can be read just once, hence the splits. The enable window sits on
  // the last overlay alone.
  return "color=c=black@0:s=" + std::to_string(width) + "x" + std::to_string(height) +
         ":r=" + std::to_string(fps) + ":d=" + seconds + ",format=rgba" + l("cv") + ";" + l("cv") +
         bracket(overlay) + "overlay=x='" + x + "':y='" + y + "'" + e + ":format=auto" + l("pl") +
         ";" + l("pl") + "split" + l("plc") + l("pla") + ";" + l("pla") + "alphaextract" + l("mk") +
         ";" + bracket(base) + "split" + l("b1") + l("b2") + ";" + l("b1") +
         "scale=in_color_matrix=bt709:in_range=tv,format=gbrp" + l("b1r") + ";" + l("plc") +
         "format=gbrp" + l("plr") + ";" + l("b1r") + l("plr") +
         "blend=all_mode=" + std::string(mode) + l("bl") + ";" + l("bl") + "format=rgba" +
         l("blr") + ";" + l("blr") + l("mk") + "alphamerge," + layerScale() + l("bm") + ";" +
         l("b2") + l("bm") + "overlay=enable='" + enable + "'" + bracket(out);
}

// Measures in units of the frame height on both axes, so that rotation does not distort the shape
// on a wide or tall frame. A width of 0.5 at 1920x1080 gives a half width of 0.5*1920/2160 =
// 0.444.
std::string powerWindowExpr(const PowerWindow& w, const std::optional<WindowShapeTexts>& replaced) {
  const double a = w.angle * std::numbers::pi / 180;
  const std::string c = fixed6(std::cos(a));
  const std::string s = fixed6(std::sin(a));
  const std::string cx = replaced ? replaced->x : fixed6(w.x);
  const std::string cy = replaced ? replaced->y : fixed6(w.y);
  const std::string ww = replaced ? replaced->w : fixed6(w.w);
  const std::string wh = replaced ? replaced->h : fixed6(w.h);
  const std::string x0 = "((X-(" + cx + ")*W)/H)";
  const std::string y0 = "((Y-(" + cy + ")*H)/H)";
  const std::string u = "(" + x0 + "*" + c + "+" + y0 + "*" + s + ")";
  const std::string v = "(-" + x0 + "*" + s + "+" + y0 + "*" + c + ")";
  const std::string hw = "((" + ww + ")*W/(2*H))";
  const std::string hh = "((" + wh + ")/2)";
  std::string d;
  // d is negative inside the shape, 0 on its edge and positive outside. The ellipse scales its
  // normalized radius by the shorter half axis to get roughly a length; the line keeps the half
  // plane above it when the angle is 0.
  switch (w.shape) {
    case MaskShape::rect:
      d = "max(abs(" + u + ")-" + hw + ",abs(" + v + ")-" + hh + ")";
      break;
    case MaskShape::ellipse:
      d = "(hypot(" + u + "/" + hw + "," + v + "/" + hh + ")-1)*min(" + hw + "," + hh + ")";
      break;
    case MaskShape::line:
      d = v;
      break;
  }
  // The feather is centred on the edge: with 0.2 on a landscape frame the value falls from 1 at d
  // = -0.1 to 0 at d = 0.1. A feather of 0 takes the hard test, which avoids dividing by it.
  const std::string value = w.feather > 0
                                ? "clip(0.5-(" + d + ")/(" + fixed6(w.feather) + "*min(W/H,1)),0,1)"
                                : "lte(" + d + ",0)";
  return w.inverted ? "1-" + value : value;
}

std::string maskAlphaFilter(const std::optional<PowerWindow>& window) {
  if (!window) return "";
  // The parentheses matter for an inverted window, whose text starts with "1-" and would otherwise
  // not be multiplied as a whole.
  return ",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='alpha(X,Y)*(" + powerWindowExpr(*window) + ")'";
}

// `entry` rises from 0 to 1 over the first 0.3 s and `exit` falls back over the last. The scale
// factors multiply: halfway through the entry a pop stands at 0.4+0.6*0.5 = 0.7, and Ken Burns
// adds 8% by the end. That zoom divides by the item's length, so the end must lie after the start.
OverlayMotion overlayAnimation(OverlayAnimation in, OverlayAnimation out, int64_t endMs,
                               int64_t startMs, bool kenBurns) {
  const std::string s = sec(startMs);
  const std::string e = sec(endMs);
  const std::string entry = "clip((t-" + s + ")/0.3,0,1)";
  const std::string exit = "clip((" + e + "-t)/0.3,0,1)";
  OverlayMotion m;
  std::string scale;
  const auto times = [&](const std::string& f) { scale += (scale.empty() ? "" : "*") + f; };
  if (kenBurns) times("(1+0.08*(t-" + s + ")/" + sec(endMs - startMs) + ")");
  if (in == OverlayAnimation::pop) times("(0.4+0.6*" + entry + ")");
  if (out == OverlayAnimation::pop) times("(0.4+0.6*" + exit + ")");
  m.scale = scale.empty() ? "1" : scale;
  if (in == OverlayAnimation::fade || in == OverlayAnimation::slide)
    m.fades += ",fade=t=in:st=" + s + ":d=0.3:alpha=1";
  if (out == OverlayAnimation::fade || out == OverlayAnimation::slide) {
    // FFmpeg refuses a negative start, and a short item must not begin to
    // fade out before it appears.
    const int64_t fadeStart = std::max(startMs, endMs - 300);
    // A 200 ms item fades out over its whole 200 ms; the minimum of 1 ms keeps the length above
    // zero for an empty item.
    const int64_t fadeLength = std::max<int64_t>(std::min<int64_t>(300, endMs - fadeStart), 1);
    m.fades += ",fade=t=out:st=" + sec(fadeStart) +
               ":d=" + (fadeLength == 300 ? std::string("0.3") : sec(fadeLength)) + ":alpha=1";
  }
  // A slide starts 15% of the frame height lower, 162 pixels at 1080, and rises to its place; the
  // exit sinks by the same amount.
  if (in == OverlayAnimation::slide) m.y += "+H*0.15*(1-" + entry + ")";
  if (out == OverlayAnimation::slide) m.y += "+H*0.15*(1-" + exit + ")";
  return m;
}

// Sizes are cut to even numbers, which 4:2:0 chroma needs: 123 becomes 122. The factor may depend
// on t, so it has to be evaluated per frame.
std::string animationScaleFilter(const std::string& factor) {
  if (factor == "1") return "";
  return ",scale=w='trunc(iw*" + factor + "/2)*2':h='trunc(ih*" + factor + "/2)*2':eval=frame";
}

std::string chromaKeyFilter(const ChromaKey& key) {
  std::string text = "chromakey=color=0x" + rgbHex(key.color) +
                     ":similarity=" + formatFixed(key.similarity, 3) +
                     ":blend=" + formatFixed(key.blend, 3);
  // Blue is chosen only when it exceeds both other channels: 0x2040C0 gives blue, while a tie
  // gives green.
  if (key.despill) {
    const int64_t r = (key.color >> 16) & 0xFF;
    const int64_t g = (key.color >> 8) & 0xFF;
    const int64_t b = key.color & 0xFF;
    text += std::string(",despill=type=") + (b > g && b > r ? "blue" : "green");
  }
  return text;
}

std::string reframeCropFilter(const VideoClip& clip) {
  if (!clip.reframe || !clip.reframe->aspect || !(*clip.reframe->aspect > 0)) return "";
  const std::string r = formatFixed(*clip.reframe->aspect, 6);
  ExpressionPoints points;
  for (const CropKeyframe& key :
       panKeysBetween(*clip.reframe, clip.sourceIn, clip.sourceIn + clip.sourceSpanMs()))
    points.emplace_back(key.time, key.x);
  const std::string py = formatFixed(std::clamp(clip.reframe->y, 0.0, 1.0), 4);
  // Takes the largest even-sized rectangle of the aspect that fits. At 1920x1080 with 0.5625 the
  // width is 607.5 cut to 606 and the height stays 1080; a pan of 0.5 then puts x at
  // (1920-606)*0.5 = 657. The trailing comma lets the next filter follow directly.
  return "crop=w='trunc(min(iw,ih*" + r + ")/2)*2':h='trunc(min(ih,iw/" + r +
         ")/2)*2':x='(iw-ow)*" + panExpression(points) + "':y='(ih-oh)*" + py + "',";
}

}  // namespace tandrel
