/*
 * Builds FFmpeg filter graph text that smooths and tones a video only inside tracked faces.
 * beautyFilter splits the input into an untouched base and a treated copy, draws a soft disc per
 * face on a small black mask, uses the mask as the copy's alpha and lays the copy over the base.
 * faceEllipseExprs and timedValueExpr turn the face keyframes into expressions of t, so the discs
 * move and resize per frame. Nothing is rendered here and no state is kept; the functions only
 * return text.
 */
#include "render/beauty_filter.h"

#include <algorithm>
#include <cmath>

#include "fx/face_track.h"
#include "render/reel_graph.h"
#include "render/segment_timing.h"
#include "render/source_colour.h"
#include "timeline/clip_records.h"

namespace tandrel {
namespace {

using graph_text::num;

constexpr int kMaskWidth = 320;

// Three decimals hold a millisecond exactly, so neighbouring pieces of an expression meet at the
// same time.
std::string secondsOf(int64_t ms) { return formatFixed(static_cast<double>(ms) / 1000.0, 3); }

// Rounds to the nearest even number, as 4:2:0 chroma is stored at half size: 607.5 gives 2 * 304 =
// 608.
int evenAtLeast2(double v) { return std::max(2, 2 * static_cast<int>(std::lround(v / 2))); }

}  // namespace

double smoothingOpacity(int smooth) { return std::clamp(smooth, 0, 100) * 0.85 / 100; }

// 1920x1080 is scaled by 0.5 to 960x540. A smaller frame is not enlarged, apart from rounding to
// even. Both sides must not be 0 together.
std::pair<int, int> smoothingWorkSize(int fw, int fh) {
  const double x = std::min(960.0 / std::max(fw, fh), 1.0);
  return {evenAtLeast2(fw * x), evenAtLeast2(fh * x)};
}

std::string beautyToneFilter(int brighten, int shine) {
  // The gamma-lifted value, 0 to 1. Brighten 0 gives exponent 1 and no change; 100 gives 1 / 1.45,
  // which takes 128 to about 159.
  const std::string p = "pow((val/255)," + num(1 / (1 + brighten * 0.45 / 100)) + ")";
  // The highlight cut works on the lifted value and grows with the square of the distance above
  // 0.72, so it sets in without a visible step. At shine 100 white loses 0.14 and ends near 219.
  // The quotes keep the commas from splitting the filter graph.
  const std::string c = "'clip(255*(" + p + "-" + num(shine / 100.0 * 0.5 * 0.28) + "*pow(max(" +
                        p + "-0.72,0)/0.28,2)),0,255)'";
  return "lutrgb=r=" + c + ":g=" + c + ":b=" + c;
}

std::string timedValueExpr(const std::vector<std::pair<int64_t, double>>& samples) {
  if (samples.empty()) return "0";
  const double first = samples.front().second;
  // A value that stays within 1e-5 of the first becomes a plain number, sparing a per-frame
  // expression.
  if (std::all_of(samples.begin(), samples.end(),
                  [first](const auto& s) { return std::fabs(s.second - first) <= 1e-5; }))
    return num(first);
  std::vector<std::string> pieces = {"lt(t," + secondsOf(samples.front().first) + ")*" +
                                     num(first)};
  for (size_t i = 1; i < samples.size(); ++i) {
    const auto& [ta, va] = samples[i - 1];
    const auto& [tb, vb] = samples[i];
    // Samples at the same time make a jump, not a ramp; skipping them also avoids a division by
    // zero.
    if (tb <= ta) continue;
    const std::string a = secondsOf(ta);
    const std::string b = secondsOf(tb);
    // between() includes both ends, so lt() drops the later one; otherwise two pieces would add up
    // at a sample. From 0.2 at 1000 ms to 0.3 at 1500 ms the slope is 0.2 per second, giving 0.25
    // at t = 1.25.
    pieces.push_back("between(t," + a + "," + b + ")*lt(t," + b + ")*(" + num(va) + "+(" +
                     formatFixed((vb - va) / (static_cast<double>(tb - ta) / 1000.0), 10) +
                     ")*(t-" + a + "))");
  }
  pieces.push_back("gte(t," + secondsOf(samples.back().first) + ")*" + num(samples.back().second));
  return balancedSum(pieces);
}

FaceDisc faceEllipseExprs(const FaceEllipseTrack& track, int64_t spanMs, int canvasHeight,
                          bool reversed) {
  std::vector<FaceEllipseKeyframe> keys = track.keys;
  // Mirroring the times alone would leave them descending, and timedValueExpr would skip every
  // piece between them. Over a span of 4000, a key at 1000 moves to 3000.
  if (reversed) {
    std::reverse(keys.begin(), keys.end());
    for (auto& k : keys) k.t = spanMs - k.t;
  }
  const auto series = [&](double FaceEllipse::*field) {
    std::vector<std::pair<int64_t, double>> samples;
    samples.reserve(keys.size());
    for (const auto& k : keys) samples.emplace_back(k.t, k.ellipse.*field);
    return timedValueExpr(samples);
  };
  const std::string cx = series(&FaceEllipse::cx);
  const std::string cy = series(&FaceEllipse::cy);
  const std::string rx = series(&FaceEllipse::rx);
  const std::string ry = series(&FaceEllipse::ry);
  const std::string mw = std::to_string(kMaskWidth);
  const std::string ch = std::to_string(canvasHeight);
  // Centres and radii are fractions of the frame. With cx 0.5 and rx 0.1 the disc is 64 wide at x
  // 128, centred on 160. The size never falls below 2, so a radius under 0.003 is hidden by moving
  // the disc off the canvas.
  return {"max(2,2*trunc(" + mw + "*(" + rx + ")))", "max(2,2*trunc(" + ch + "*(" + ry + ")))",
          "if(lt(" + rx + ",0.003),-9999," + mw + "*((" + cx + ")-(" + rx + ")))",
          "if(lt(" + ry + ",0.003),-9999," + ch + "*((" + cy + ")-(" + ry + ")))"};
}

std::optional<std::string> beautyFilter(const BeautySettings& levels, int64_t spanMs,
                                        const FaceTrackSet& faces, int fps, const std::string& in,
                                        const std::string& out, bool reversed,
                                        const std::string& r) {
  if (!levels.anyAboveZero() || faces.tracks.empty()) return std::nullopt;
  const int fw = faces.frameWidth;
  const int fh = faces.frameHeight;
  const std::string size = std::to_string(fw) + ":" + std::to_string(fh);
  // The suffix ends each inner label, keeping them distinct when texts with different suffixes
  // share a graph; in and out are used as given.
  const auto l = [&](const std::string& name) { return "[" + name + r + "]"; };
  std::string text =
      "[" + in + "]scale=" + size + ",format=yuv420p,split=2" + l("bo") + l("bp") + ";";
  std::string current = l("bp");
  if (levels.smooth > 0) {
    const auto [ww, wh] = smoothingWorkSize(fw, fh);
    // The blur follows the face size, then shrinks with the work size: a median height of 0.4 in a
    // 1080-high frame gives 19.44 pixels, or 9.72 when 1920 wide is worked at 960.
    const double sigma = std::max(faces.medianFaceHeight * 0.045 * fh, 1.5);
    const std::string sigmaS = num(std::clamp(sigma * ww / fw, 1.0, 100.0));
    const bool resize = ww != fw;
    // The smoothed copy returns to the frame size before the blend, which needs equal inputs. It
    // is the first input, the one the opacity applies to.
    text += l("bp") + "split=2" + l("bs") + l("bk") + ";" + l("bk") +
            (resize ? "scale=" + std::to_string(ww) + ":" + std::to_string(wh) + "," : "") +
            "bilateral=sigmaS=" + sigmaS + ":sigmaR=0.1" + (resize ? ",scale=" + size : "") +
            l("bb") + ";" + l("bb") + l("bs") +
            "blend=all_mode=normal:all_opacity=" + num(smoothingOpacity(levels.smooth)) + l("bm") +
            ";";
    current = l("bm");
  }
  text += current +
          (levels.brighten > 0 || levels.shine > 0
               ? std::string(kBt709ToRgb) + "," + beautyToneFilter(levels.brighten, levels.shine) +
                     "," + kRgbToBt709 + ","
               : "") +
          "format=yuva420p" + l("bf") + ";";

  const int ch = evenAtLeast2(static_cast<double>(fh) * kMaskWidth / fw);
  // The generated sources run 0.1 s past the span so the mask does not end before the video.
  const std::string d =
      formatFixed(static_cast<double>(std::max<int64_t>(spanMs, 1)) / 1000.0 + 0.1, 3);
  const std::string rate = std::to_string(fps);
  // Rises from 0 at the disc's edge to 1 at 0.6 of the radius. The geq below smooths it as
  // r*r*(3-2*r): at 0.8 of the radius r is 0.5, and so is the result.
  const std::string rim = "clip((1-hypot((X+0.5)/W*2-1,(Y+0.5)/H*2-1))/0.4,0,1)";
  const size_t n = faces.tracks.size();
  const auto face = [&](const std::string& name, size_t j) {
    return "[" + name + r + "_" + std::to_string(j) + "]";
  };
  text += "color=black:s=" + std::to_string(kMaskWidth) + "x" + std::to_string(ch) + ":r=" + rate +
          ":d=" + d + ",format=yuv420p" + face("mk", 0) + ";";
  text += "color=white:s=128x128:r=" + rate + ":d=" + d +
          ",format=yuva420p,geq=lum=255:cb=128:cr=128:a='255*" + rim + "*" + rim + "*(3-2*" + rim +
          ")'";
  if (n == 1) {
    text += face("es", 0);
  } else {
    text += ",split=" + std::to_string(n);
    for (size_t j = 0; j < n; ++j) text += face("es", j);
  }
  // Each face is laid over the mask left by the one before, so overlapping discs join; mask n
  // holds them all.
  for (size_t j = 0; j < n; ++j) {
    const FaceDisc disc = faceEllipseExprs(faces.tracks[j], spanMs, ch, reversed);
    text += ";" + face("es", j) + "scale=w='" + disc.width + "':h='" + disc.height +
            "':eval=frame" + face("ec", j) + ";" + face("mk", j) + face("ec", j) + "overlay=x='" +
            disc.x + "':y='" + disc.y + "':eval=frame:eof_action=pass" + face("mk", j + 1);
  }
  // The mask must reach the frame size before alphamerge, which takes its grey level as the copy's
  // alpha.
  text += ";" + face("mk", n) + "scale=" + size + ":flags=bilinear,format=gray" + l("mm") + ";" +
          l("bf") + l("mm") + "alphamerge" + l("ba") + ";" + l("bo") + l("ba") +
          "overlay=eof_action=pass:format=auto,format=yuv420p[" + out + "]";
  return text;
}

}  // namespace tandrel
