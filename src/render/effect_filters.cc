/*
 * Turns an effect, its intensity and its time span into FFmpeg filter text. Small parameter
 * functions map intensity and frame width to numbers, and effectFilter builds the text from them,
 * answering nothing for the motion effects. The two outer functions, one writing labelled graph
 * statements and one collecting an overlay video's own effects, ask effectFilter first and build
 * the motion themselves when it answers nothing. Expressions compare the stream's time with the
 * clip's start, so both must run on the same clock.
 */
#include "render/effect_filters.h"

#include <algorithm>
#include <cmath>

#include "render/reel_graph.h"
#include "render/source_colour.h"

namespace tandrel {
namespace {

using graph_text::bracket;
using graph_text::num;
using graph_text::sec;

// NaN is caught first because std::clamp would hand it back, and rounding it to an integer has no
// defined result.
double clampIntensity(double k) { return std::isnan(k) ? 0 : std::clamp(k, 0.0, 1.0); }
double widthUnit(int frameWidth) { return frameWidth / 1080.0; }
int roundInt(double x) { return static_cast<int>(std::lround(x)); }

// The size changes with t, so it must be evaluated for each frame; scale otherwise computes it
// once. Halving, truncating and doubling keeps both sides even, as subsampled chroma needs. The
// quotes protect commas inside the factor.
std::string zoomScale(const std::string& factor) {
  return "scale=w='trunc(iw*" + factor + "/2)*2':h='trunc(ih*" + factor + "/2)*2':eval=frame";
}

// The sine has a period of one second and abs folds it, giving two pulses a second. At intensity 1
// the factor swings between 1 and 1.12, first peaking 0.25 s after the start.
std::string pulseFactor(double k, int64_t startMs) {
  return "(1+" + num(0.12 * k) + "*abs(sin((t-" + sec(startMs) + ")*PI*2)))";
}

// Red and blue move the same distance in opposite directions; green moves, vertically, only when a
// value is given.
std::string rgbShift(int d, std::optional<int> vertical = std::nullopt) {
  return "rgbashift=rh=-" + std::to_string(d) +
         (vertical ? ":gv=" + std::to_string(*vertical) : "") + ":bh=" + std::to_string(d);
}

}  // namespace

// At width 1080 and intensity 0.5 this is 34 * 0.5 + 6 = 23 pixels.
int pixelateBlockSize(double intensity, int frameWidth) {
  const double k = clampIntensity(intensity);
  return std::max(2, roundInt(widthUnit(frameWidth) * (34 * k + 6)));
}

// Intensity 0.5 gives 5.5, which rounds to 6. The result is at least 3, so the division by levels
// - 1 in the posterize filter never meets zero.
int posterizeLevels(double intensity) { return roundInt(8 - 5 * clampIntensity(intensity)); }

std::optional<EffectNoise> effectNoiseParams(EffectType type, double intensity, int frameWidth) {
  const double k = clampIntensity(intensity);
  const double u = widthUnit(frameWidth);
  switch (type) {
    case EffectType::rgbSplit:
      return EffectNoise{false, 0, roundInt(u * (12 * k + 4))};
    case EffectType::glitch:
      return EffectNoise{true, roundInt(14 * k + 6), roundInt(u * (14 * k + 6))};
    case EffectType::filmGrain:
      return EffectNoise{false, roundInt(22 * k + 8), 0};
    case EffectType::vhs:
      return EffectNoise{false, roundInt(10 * k + 4), roundInt(u * (7 * k + 3))};
    default:
      return std::nullopt;
  }
}

// The two minimums keep the spacing larger than the thickness even on tiny frames, so some picture
// remains between the lines. Width 540 gives a spacing of 3 and a thickness of 1.
Scanlines scanlineParams(double intensity, int frameWidth) {
  const double k = clampIntensity(intensity);
  const double u = widthUnit(frameWidth);
  return {0.2 + 0.25 * k, std::max(2, roundInt(6 * u)), std::max(1, roundInt(2 * u))};
}

std::array<double, 9> sepiaMatrix(double intensity) {
  static constexpr std::array<double, 9> sepia = {0.393, 0.769, 0.189, 0.349, 0.686,
                                                  0.168, 0.272, 0.534, 0.131};
  const double k = clampIntensity(intensity);
  std::array<double, 9> m{};
  // Indices 0, 4 and 8 are the diagonal of the identity matrix. At k = 0.5 the first entry is 0.5
  // + 0.5 * 0.393 = 0.6965.
  for (size_t i = 0; i < 9; ++i) m[i] = (1 - k) * (i % 4 == 0 ? 1 : 0) + k * sepia[i];
  return m;
}

// The clip() holds the factor at 1 before the start and at its full value after the end. At
// intensity 1 a two-second clip has reached 1.15 after one second. A duration below 1 ms counts as
// 1 ms, since it becomes the divisor.
std::string zoomInFactor(const EffectClip& clip) {
  const double k = clampIntensity(clip.intensity);
  return "(1+" + num(0.3 * k) + "*clip((t-" + sec(clip.start) + ")/" +
         sec(std::max<int64_t>(clip.duration, 1)) + ",0,1))";
}

std::optional<std::string> effectFilter(const EffectClip& clip, bool whole, int frameWidth) {
  const double k = clampIntensity(clip.intensity);
  const double u = widthUnit(frameWidth);
  const std::string window = "between(t," + sec(clip.start) + "," + sec(clip.end()) + ")";
  // An enable option governs a single filter, so a chain of several must append this to each of
  // them; a filter left without it would run for the whole reel.
  const std::string en = whole ? "" : ":enable='" + window + "'";
  const auto lut = [&](const std::string& x) {
    return "lutrgb=r=" + x + ":g=" + x + ":b=" + x + en;
  };
  switch (clip.type) {
    case EffectType::blackWhite:
      return "hue=s=" + num(1 - k) + en;
    case EffectType::blur:
      return "gblur=sigma=" + num(u * (18 * k + 2)) + en;
    case EffectType::vignette:
      return "vignette=angle=" + num(0.5 * k + 0.3) + en;
    case EffectType::filmGrain: {
      const auto n = effectNoiseParams(clip.type, k, frameWidth);
      return "noise=alls=" + std::to_string(n->strength) + ":allf=t+u" + en;
    }
    case EffectType::mirror:
      // The shared suffix begins with ":" to continue an option list. hflip has no options before
      // it, so its first one needs "=" instead.
      return whole ? std::string("hflip") : "hflip=enable='" + window + "'";
    case EffectType::rgbSplit:
      return rgbShift(effectNoiseParams(clip.type, k, frameWidth)->shift) + en;
    case EffectType::glitch: {
      const auto n = effectNoiseParams(clip.type, k, frameWidth);
      return rgbShift(n->shift, n->shift / 2) + en + ",noise=alls=" + std::to_string(n->strength) +
             ":allf=t" + en;
    }
    case EffectType::flash: {
      // The added brightness falls in a straight line to zero over 0.35 s, so the filter is
      // enabled no longer than that, or until the clip ends if sooner. This window applies even
      // when `whole` is set. At intensity 1 it adds 178.5 at the start and half of that after 175
      // ms.
      const int64_t flashEnd = std::min(clip.end(), clip.start + 350);
      return "geq=lum='clip(lum(X,Y)+" + num(178.5 * k) + "*max(0,1-(T-" + sec(clip.start) +
             ")/0.35),0,255)':cb='cb(X,Y)':cr='cr(X,Y)':a='alpha(X,Y)':enable='between(t," +
             sec(clip.start) + "," + sec(flashEnd) + ")'";
    }
    case EffectType::sepia: {
      static constexpr const char* names[9] = {"rr", "rg", "rb", "gr", "gg",
                                               "gb", "br", "bg", "bb"};
      const auto m = sepiaMatrix(k);
      std::string text = "colorchannelmixer=";
      for (size_t i = 0; i < 9; ++i)
        text += (i ? ":" : "") + std::string(names[i]) + "=" + num(m[i]);
      return text + en;
    }
    case EffectType::invert:
      // Blends each value with its inverse: k = 1 gives 255 - val, while k = 0.5 gives 127.5 for
      // every value, a flat grey.
      return lut("'val+(255-2*val)*" + num(k) + "'");
    case EffectType::posterize: {
      const int n = posterizeLevels(k);
      // Dividing by 256 rather than 255 keeps the brightest value inside the top level. With 3
      // levels, 85 maps to 0, 86 to 127.5 and 255 to 255.
      return lut("'floor(val*" + std::to_string(n) + "/256)*255/" + std::to_string(n - 1) + "'");
    }
    case EffectType::pixelate: {
      const std::string b = std::to_string(pixelateBlockSize(k, frameWidth));
      return "pixelize=w=" + b + ":h=" + b + en;
    }
    case EffectType::vhs: {
      const auto n = effectNoiseParams(clip.type, k, frameWidth);
      const Scanlines lines = scanlineParams(k, frameWidth);
      // The grid cell is wider than the picture, so vertical lines do not repeat across it and the
      // horizontal ones read as scanlines.
      return "hue=s=" + num(1 - 0.35 * k) + en + "," + rgbShift(n->shift) + en +
             ",noise=alls=" + std::to_string(n->strength) + ":allf=t+u" + en +
             ",drawgrid=x=-1:w=iw+2:h=" + std::to_string(lines.spacing) +
             ":t=" + std::to_string(lines.thickness) + ":c=black@" + num(lines.alpha) + en;
    }
    case EffectType::strobe:
      // Four flashes a second: the brightness drops from 8 * k to 0 within 0.125 s, then stays at
      // 0 for the rest of each quarter second.
      return "hue=b='" + num(8 * k) + "*max(0,1-8*mod(t-" + sec(clip.start) + ",0.25))'" + en;
    case EffectType::fisheye:
      return "lenscorrection=k1=" + num(0.45 * k + 0.25) + ":k2=" + num(0.2 * k + 0.05) +
             ":i=bilinear:fc=black" + en;
    case EffectType::sketch:
      // Subtracting the edge strength from 235 draws dark edges on a light ground, and chroma
      // fixed at 128 removes the colour.
      return "sobel=planes=1:scale=" + num(4 * k + 2) + en +
             ",lutyuv=y='clip(235-val,16,235)':u=128:v=128" + en;
    case EffectType::letterbox: {
      const std::string b = num(0.08 * k + 0.06);
      // Each bar takes 0.06 to 0.14 of the height; at intensity 0.5 that is 0.1, or 192 of 1920
      // rows.
      return "drawbox=x=0:y=0:w=iw:h=ih*" + b + ":c=black:t=fill" + en + ",drawbox=x=0:y=ih-ih*" +
             b + ":w=iw:h=ih*" + b + ":c=black:t=fill" + en;
    }
    case EffectType::shake:
    case EffectType::zoomPulse:
    case EffectType::zoomIn:
      return std::nullopt;
  }
  return std::nullopt;
}

// Inner labels are `out` with "a", "b" or "c" added, so `out` must be unique in the graph and no
// other label may equal one of those.
std::string effectNodeFilter(const EffectClip& clip, const std::string& in, const std::string& out,
                             int frameHeight, int frameWidth, bool whole) {
  if (const auto f = effectFilter(clip, whole, frameWidth)) {
    // Filters that work on RGB only: left to itself, FFmpeg 5.1 reads the
    // reel's picture by its BT.709 tag but codes the result with BT.601.
    const bool rgbOnly = f->find("lutrgb") != std::string::npos ||
                         f->find("rgbashift") != std::string::npos ||
                         f->find("colorchannelmixer") != std::string::npos;
    if (!rgbOnly) return bracket(in) + *f + bracket(out);
    // The test looks at the whole text, so glitch and vhs qualify through their rgbashift and
    // their entire chain runs between the two conversions.
    return bracket(in) + kBt709ToRgb + "," + *f + "," + kRgbToBt709 + ",format=yuv420p" +
           bracket(out);
  }
  const double k = clampIntensity(clip.intensity);
  const std::string en =
      whole ? "" : ":enable='between(t," + sec(clip.start) + "," + sec(clip.end()) + ")'";
  // The crop leaves a margin of a tenth of the frame, and as k is at most 1 the offset stays
  // inside it. At width 1080 the crop is 972 wide and x swings between 0 and 108 around 54. The
  // differing sine rates keep the two axes out of step.
  if (clip.type == EffectType::shake) {
    // The even crop may not keep the frame's aspect exactly; the scale back
    // would then mark the pixels non-square and the join refuses the segment.
    const std::string m = "crop=w='trunc(iw*0.9/2)*2':h='trunc(ih*0.9/2)*2':x='(iw-ow)/2*(1+" +
                          num(k) + "*sin(t*43))':y='(ih-oh)/2*(1+" + num(k) +
                          "*sin(t*31+1.3))',scale=" + std::to_string(frameWidth) + ":" +
                          std::to_string(frameHeight) + ",setsar=1";
    if (whole) return bracket(in) + m + bracket(out);
    // The enable option is on the overlay, so outside the span the untouched copy "a" shows.
    return bracket(in) + "split=2[" + out + "a][" + out + "b];[" + out + "b]" + m + "[" + out +
           "c];[" + out + "a][" + out + "c]overlay=0:0" + en + bracket(out);
  }
  // A zoom grows the picture frame by frame; it is laid over the untouched
  // frame about the centre, which it always covers (the factor is at least
  // 1), so the output keeps the frame size without a crop.
  const std::string z =
      clip.type == EffectType::zoomIn ? zoomInFactor(clip) : pulseFactor(k, clip.start);
  // A picture enlarged from 1080 to 1188 gets x = (1080 - 1188) / 2 = -54, which keeps it centred.
  // The overlay is needed even for a whole-length zoom, because the scaled size varies between
  // frames.
  return bracket(in) + "split=2[" + out + "a][" + out + "b];[" + out + "b]" + zoomScale(z) + "[" +
         out + "c];[" + out + "a][" + out + "c]overlay=x='(W-w)/2':y='(H-h)/2':format=auto" + en +
         bracket(out);
}

// Effects are built as whole-length, without enable windows. Plain filters keep their order in the
// list, but zooms gather in a separate text and so run after them wherever they stood.
ClipEffectsChain clipEffectsChain(const SharedList<ClipEffect>& effects, int64_t startMs,
                                  int64_t durationMs, int frameWidth) {
  ClipEffectsChain chain;
  for (const ClipEffect& effect : effects) {
    const EffectClip clip{"", "", effect.type, startMs, durationMs, effect.intensity};
    const double k = clampIntensity(effect.intensity);
    if (const auto f = effectFilter(clip, true, frameWidth)) {
      chain.filters += "," + *f;
    } else if (effect.type == EffectType::shake) {
      // Shake moves the overlay instead of cropping it: 0.02 of a 1080 wide frame is 21.6 pixels
      // to either side at intensity 1. Several shakes add up.
      chain.x += "+W*0.02*" + num(k) + "*sin(t*43)";
      chain.y += "+H*0.02*" + num(k) + "*sin(t*31+1.3)";
    } else {
      // Each scale works on the size the previous one left, so zooms multiply: 1.3 and 1.12
      // together give 1.456.
      chain.frameScales +=
          "," + zoomScale(effect.type == EffectType::zoomIn
                              ? zoomInFactor(clip)
                              : "(1+0.12*" + num(k) + "*abs(sin((t-" + sec(startMs) + ")*PI*2)))");
    }
  }
  return chain;
}

}  // namespace tandrel
