/*
 * Builds FFmpeg filtergraph text for colour work; nothing here runs FFmpeg or keeps state. The
 * chain builder takes the planned passes of a grade graph, turns the picture into planar RGB,
 * strings the passes together through numbered links and ends in yuv420p. A pass becomes a LUT
 * lookup or the node's own filter, with a mask or an opacity blend around it where needed. Link
 * labels and LUT keys both come from the prefix and the pass number, so LUTs must be baked
 * beforehand under the same numbering. The smaller builders return single filters for simple
 * adjustments.
 */
#include "render/grade_filters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio/filter_path.h"
#include "color/color_math.h"
#include "color/grade_graph.h"
#include "color/grade_pass.h"
#include "render/keyframe_expression.h"
#include "render/overlay_filters.h"
#include "render/reel_graph.h"
#include "render/source_colour.h"
#include "timeline/segment_settings.h"

namespace tandrel {
namespace {

using graph_text::bracket;
using graph_text::fixed6;
using graph_text::num;

// Any letter other than x, y or w gives the height.
double windowValue(const WindowKeyframe& k, char value) {
  switch (value) {
    case 'x':
      return k.x;
    case 'y':
      return k.y;
    case 'w':
      return k.w;
    default:
      return k.h;
  }
}

// The context's LUT map must be set whenever a pass needs a LUT, since it is dereferenced here
// unchecked. A key that was not baked throws.
std::string lutFilter(const GradeChainContext& c, const std::string& key) {
  return "lut3d=file=" + quoteFilterPath(lutPathFor(*c.luts, key));
}

// Radii are fractions of the frame height, so a look keeps its proportions at every resolution:
// 0.01 gives sigma 10.8 at height 1080 and 19.2 at 1920. A radius of 0 still gives 0.3.
std::string sigma(double radius, int height, double max) {
  return fixed6(std::clamp(radius * height, 0.3, max));
}

// Leaves two open links that the caller must consume: "x", the untouched picture, and "h", its
// blurred bright parts. Raising the input black point to the threshold turns everything below it
// black. The tint goes between levels and blur, so it must be empty or begin with a comma.
std::string brightParts(const std::string& in, const std::string& q, double threshold,
                        const std::string& tint, double radius, int height) {
  const std::string th = fixed6(threshold);
  return bracket(in) + "split" + bracket(q + "x") + bracket(q + "y") + ";" + bracket(q + "y") +
         "colorlevels=rimin=" + th + ":gimin=" + th + ":bimin=" + th + tint +
         ",gblur=sigma=" + sigma(radius, height, 500) + bracket(q + "h");
}

}  // namespace

// The reference points into the map and lives only as long as that entry.
const std::string& lutPathFor(const LutFiles& luts, const std::string& key) {
  const auto it = luts.find(key);
  if (it == luts.end()) throw MissingLutFile("Missing LUT file for " + key);
  return it->second;
}

// The values are read as low/high pairs for red, green and blue; without them the list is empty.
std::vector<std::string> levelsFilter(const SegmentSettings& s) {
  if (!s.hasLevels()) return {};
  const auto& l = s.levels;
  return {"colorlevels=rimin=" + num(l[0]) + ":rimax=" + num(l[1]) + ":gimin=" + num(l[2]) +
          ":gimax=" + num(l[3]) + ":bimin=" + num(l[4]) + ":bimax=" + num(l[5])};
}

// Contrast turns around mid-grey 128 and brightness is added afterwards: contrast 1.2 with
// brightness 0.1 takes 178 to 1.2*50+128+25.5 = 213.5. Neutral values add no filter, so the list
// may be empty.
std::vector<std::string> colorAdjustFilters(const ColorAdjustValues& v) {
  std::vector<std::string> filters;
  if (v.brightness != 0 || v.contrast != 1 || v.saturation != 1) {
    std::string f = "lutyuv=y='clip(" + num(v.contrast) + "*(val-128)+128+" +
                    num(v.brightness * 255) + ",0,255)'";
    if (v.saturation != 1) {
      const std::string u = "'clip(" + num(v.saturation) + "*(val-128)+128,0,255)'";
      f += ":u=" + u + ":v=" + u;
    }
    filters.push_back(f);
  }
  if (v.redGain != 1 || v.greenGain != 1 || v.blueGain != 1)
    filters.push_back("colorchannelmixer=rr=" + num(v.redGain) + ":gg=" + num(v.greenGain) +
                      ":bb=" + num(v.blueGain));
  // Both weights are zero at black and white, so the end points stay put. The shadow weight peaks
  // at a quarter of the range, the highlight weight at three quarters: with shadows at 1, 0.25
  // becomes about 0.355.
  if (v.shadows != 0 || v.highlights != 0) {
    const std::string x = "(val/255)";
    const std::string c = "'clip(255*(" + x + "+0.25*(" + num(v.shadows) + "*4*" + x + "*pow(1-" +
                          x + ",3)+" + num(v.highlights) + "*4*pow(" + x + ",3)*(1-" + x +
                          "))),0,255)'";
    filters.push_back("lutrgb=r=" + c + ":g=" + c + ":b=" + c);
  }
  return filters;
}

// The chroma amount is 0, so only luma is sharpened.
std::string sharpenFilter(double amount) {
  return "unsharp=lx=5:ly=5:la=" + num(std::clamp(amount, 0.0, 2.0)) + ":cx=5:cy=5:ca=0";
}

// Maps 0..1 to strengths 1..15, so 0.5 gives 8. An amount of 0 still yields a working filter;
// leaving it out is up to the caller.
std::string videoDenoiseFilter(double amount) {
  return "nlmeans=s=" + num(std::clamp(amount, 0.0, 1.0) * 14 + 1) + ":p=3:r=9";
}

// Keys must be in time order. There is one more piece than bounds: the first holds before the
// first key, the last after the final one. Keys of 0.2 at 1000 ms and 0.6 at 3000 ms give
// 0.2+0.4*(T-1)/2 between them, which is 0.4 at T=2.
std::string windowKeyExpr(const std::vector<WindowKeyframe>& keys, char value) {
  if (keys.empty()) return "0";
  const auto at = [](int64_t ms) { return formatFixed(static_cast<double>(ms) / 1000.0, 4); };
  std::vector<std::string> bounds = {at(keys.front().t)};
  std::vector<std::string> pieces = {fixed6(windowValue(keys.front(), value))};
  for (size_t e = 1; e < keys.size(); ++e) {
    const WindowKeyframe& a = keys[e - 1];
    const WindowKeyframe& b = keys[e];
    const double span = static_cast<double>(b.t - a.t) / 1000.0;
    const double va = windowValue(a, value);
    const double vb = windowValue(b, value);
    bounds.push_back(at(b.t));
    // Two keys at the same time would divide by zero, so the later value is used as a constant.
    pieces.push_back(span > 0 ? "(" + fixed6(va) + "+(" + fixed6(vb - va) + ")*(T-" + at(a.t) +
                                    ")/" + formatFixed(span, 8) + ")"
                              : fixed6(vb));
  }
  pieces.push_back(fixed6(windowValue(keys.back(), value)));
  return piecewiseExpression(bounds, pieces, "T");
}

std::string gradeNodeFilter(const GradeNode& node, const GradeChainContext& c,
                            const std::string& in, const std::string& result,
                            const std::string& prefix, size_t pass) {
  const std::string q = prefix + "p" + std::to_string(pass) + "_";
  const int H = c.height;
  // Closes what brightParts left open by screening "h" over "x" into the result link.
  const auto screen = [&](double strength) {
    return ";" + bracket(q + "x") + bracket(q + "h") +
           "blend=all_mode=screen:all_opacity=" + fixed6(std::clamp(strength, 0.0, 1.0)) +
           bracket(result);
  };
  if (isPerPixel(kindOf(node.op)))
    return bracket(in) + lutFilter(c, passKey(prefix, pass)) + bracket(result);
  if (const auto* glow = std::get_if<GlowEffect>(&node.op))
    return brightParts(in, q, glow->threshold, "", glow->radius, H) + screen(glow->strength);
  if (const auto* hal = std::get_if<HalationEffect>(&node.op)) {
    // The hue may be any angle; it is wrapped first, then taken at full saturation and half
    // lightness.
    const Rgb t = hslToRgb({positiveMod(hal->hue, 360), 1, 0.5});
    const double rows[3] = {t.r, t.g, t.b};
    static constexpr const char* names[3] = {"r", "g", "b"};
    std::string m = ",colorchannelmixer=";
    // Each output channel is the pixel's BT.709 luma times the tint's channel, so highlights of
    // any colour take the tint. For hue 0 only the red row is non-zero.
    for (int row = 0; row < 3; ++row) {
      m += std::string(row ? ":" : "") + names[row] + "r=" + fixed6(rows[row] * 0.2126) + ":" +
           names[row] + "g=" + fixed6(rows[row] * 0.7152) + ":" + names[row] +
           "b=" + fixed6(rows[row] * 0.0722);
    }
    return brightParts(in, q, hal->threshold, m, hal->radius, H) + screen(hal->strength);
  }
  if (const auto* grain = std::get_if<GrainEffect>(&node.op)) {
    // Noise is drawn on a flat grey frame shrunk by the grain size and enlarged without smoothing,
    // so each grain covers about that many pixels. Size 2 on 1080x1920 draws at 540x960.
    // Dimensions are rounded down to even, at least 2.
    const double a = std::clamp(grain->size, 1.0, 4.0);
    const auto even = [](double v) {
      return std::max(2, static_cast<int>(std::lround(v)) / 2 * 2);
    };
    const int s = static_cast<int>(std::lround(std::clamp(grain->strength, 0.0, 1.0) * 60));
    return bracket(in) + "split" + bracket(q + "x") + bracket(q + "y") + ";" + bracket(q + "y") +
           "format=gray,geq=lum='128',scale=" + std::to_string(even(c.width / a)) + ":" +
           std::to_string(even(H / a)) + ",noise=c0s=" + std::to_string(s) +
           ":c0f=t,scale=" + std::to_string(c.width) + ":" + std::to_string(H) +
           ":flags=neighbor,format=gbrp" + bracket(q + "n") + ";" + bracket(q + "x") +
           bracket(q + "n") + "blend=all_mode=overlay" + bracket(result);
  }
  if (const auto* blur = std::get_if<BlurEffect>(&node.op))
    return bracket(in) + "gblur=sigma=" + sigma(blur->radius, H, 500) + bracket(result);
  // unsharp works on YUV only: left to itself FFmpeg would pick the YUV
  // format by the next filter and code it by the frame's tags.
  if (const auto* sharpen = std::get_if<SharpenEffect>(&node.op))
    return bracket(in) + kRgbToBt709 +
           ",format=yuv444p,unsharp=5:5:" + fixed6(std::clamp(sharpen->strength, 0.0, 2.0)) +
           ":5:5:0," + kBt709ToRgb + ",format=gbrp" + bracket(result);
  if (const auto* dn = std::get_if<DenoiseEffect>(&node.op))
    return bracket(in) + (dn->temporal ? "atadenoise," : "") +
           "nlmeans=s=" + fixed6(std::clamp(dn->strength, 0.0, 1.0) * 9 + 1) + bracket(result);
  // An op with no filter here still needs its result link, or the next pass would have no input.
  return bracket(in) + "null" + bracket(result);
}

// The node must have a mask, and that mask a qualifier or a window. Opacity is multiplied into the
// mask, so the merge needs no further blend.
std::string gradeNodeMask(const GradeNode& node, const GradeChainContext& c, const std::string& in,
                          const std::string& q, const std::string& prefix, size_t pass,
                          double opacity) {
  const NodeMask& mask = *node.mask;
  const std::string o = opacity >= 1 ? "" : "*" + fixed6(opacity);
  const std::string mk = bracket(q + "m");
  if (!mask.qualifier && mask.keyframes.empty()) {
    // A still window: the mask is drawn once and repeated for every frame
    // (the merge holds a stream's last frame), instead of evaluating the
    // window expression on every pixel of every frame.
    const std::string e = "255*(" + powerWindowExpr(*mask.window) + ")" + o;
    // The source lasts about one frame, 33 ms at 30 fps. The inner max prevents division by zero,
    // the outer one a zero length.
    return bracket(in) + "null" + bracket(q + "base") +
           ";color=c=black:s=" + std::to_string(c.width) + "x" + std::to_string(c.height) +
           ":r=" + std::to_string(c.fps) +
           ":d=" + formatSecondsArg(std::max(1, 1000 / std::max(1, c.fps))) +
           ",format=gbrp,geq=r='" + e + "':g='" + e + "':b='" + e + "'" + mk;
  }
  // From here on, m names the link holding the mask so far: the raw copy, then the qualifier's
  // matte if there is one.
  std::string text = bracket(in) + "split" + bracket(q + "base") + bracket(q + "ms");
  std::string m = q + "ms";
  if (mask.qualifier) {
    text += ";" + bracket(m) + lutFilter(c, matteKey(prefix, pass));
    if (mask.qualifier->blur > 0)
      text += ",gblur=sigma=" + sigma(mask.qualifier->blur, c.height, 200);
    text += bracket(q + "mq");
    m = q + "mq";
  }
  // With a qualifier alone the matte is already the mask, so a channel gain applies the opacity
  // without a per-pixel expression.
  if (!mask.window) {
    if (o.empty()) return text + ";" + bracket(m) + "null" + mk;
    const std::string x = fixed6(opacity);
    return text + ";" + bracket(m) + "colorchannelmixer=rr=" + x + ":gg=" + x + ":bb=" + x + mk;
  }
  std::optional<WindowShapeTexts> moving;
  // A moving window's centre and size depend on time only: they are worked
  // out at the start of each row (each row is one thread's) and stored, so
  // the key trees are not evaluated for every pixel.
  std::string rowStart;
  if (!mask.keyframes.empty()) {
    const std::vector<WindowKeyframe> keys(mask.keyframes.begin(), mask.keyframes.end());
    // st() returns what it stores; the sum only runs all four in one expression, and the semicolon
    // drops its value before the mask is computed.
    rowStart = "if(eq(X,0),st(0," + windowKeyExpr(keys, 'x') + ")+st(1," +
               windowKeyExpr(keys, 'y') + ")+st(2," + windowKeyExpr(keys, 'w') + ")+st(3," +
               windowKeyExpr(keys, 'h') + "),0);";
    moving = WindowShapeTexts{"ld(0)", "ld(1)", "ld(2)", "ld(3)"};
  }
  // The window scales the matte, or plain white when there is no qualifier: matte 200, window 0.5
  // and opacity 0.5 give 50.
  const std::string f = mask.qualifier ? "r(X,Y)" : "255";
  const std::string e = rowStart + f + "*(" + powerWindowExpr(*mask.window, moving) + ")" + o;
  return text + ";" + bracket(m) + "geq=r='" + e + "':g='" + e + "':b='" + e + "'" + mk;
}

std::optional<std::string> gradeChainFilter(const GradeGraph& graph, const GradeChainContext& c,
                                            const std::string& in, const std::string& out,
                                            const std::string& prefix) {
  const std::vector<GradePass> passes = graph.planPasses();
  // With no passes the output link is never made, so the caller must go on using the input link.
  if (passes.empty()) return std::nullopt;
  // Pass j reads link j and writes link j+1, so the last link's number equals the pass count.
  const auto link = [&](size_t n) { return prefix + "g" + std::to_string(n); };
  std::string text = bracket(in) + kBt709ToRgb + ",format=gbrp" + bracket(link(0));
  for (size_t j = 0; j < passes.size(); ++j) {
    text += ";";
    if (std::holds_alternative<LutPass>(passes[j])) {
      text += bracket(link(j)) + lutFilter(c, passKey(prefix, j)) + bracket(link(j + 1));
      continue;
    }
    const GradeNode& node = std::get<NodePass>(passes[j]).node;
    const std::string q = prefix + "p" + std::to_string(j) + "_";
    const bool masked = node.mask && node.mask->isEffective();
    // A per-pixel op's opacity is not applied in the chain; only its LUT can carry it.
    const double x = isPerPixel(kindOf(node.op)) ? 1 : node.opacity;
    if (!masked && x >= 1) {
      text += gradeNodeFilter(node, c, link(j), link(j + 1), prefix, j);
      continue;
    }
    // Copy "a" stays untouched while "b" is filtered into "g". The q here must match the one
    // gradeNodeFilter builds, and their suffixes must stay distinct.
    text += bracket(link(j)) + "split" + bracket(q + "a") + bracket(q + "b") + ";" +
            gradeNodeFilter(node, c, q + "b", q + "g", prefix, j) + ";";
    if (masked) {
      text += gradeNodeMask(node, c, q + "a", q, prefix, j, x) + ";" + bracket(q + "base") +
              bracket(q + "g") + bracket(q + "m") + "maskedmerge" + bracket(link(j + 1));
    } else {
      // A is the filtered picture and B the original, so opacity 0.25 gives a quarter of the
      // effect.
      text += bracket(q + "g") + bracket(q + "a") + "blend=all_expr='A*" + fixed6(x) + "+B*" +
              fixed6(1 - x) + "'" + bracket(link(j + 1));
    }
  }
  return text + ";" + bracket(link(passes.size())) + kRgbToBt709 + ",format=yuv420p" + bracket(out);
}

}  // namespace tandrel
