/*
 * Builds, as text, the FFmpeg filter chains that put one segment's picture into the reel's frame;
 * nothing here runs FFmpeg. reframeFilter cuts a window out of the picture and hands over to
 * splitScreenFilter when there are split ranges to show, while fitWithCanvasFilter keeps the whole
 * picture and fills the rest of the frame as effectiveFill decides. Both name their inner links by
 * adding the output label to a short prefix, so output labels must be unique within one graph. No
 * state is kept between calls.
 */
#include "render/segment_framing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/filter_numbers.h"
#include "color/drawn_colour.h"
#include "core/formatting.h"
#include "render/keyframe_expression.h"
#include "render/source_colour.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

std::string pathExpression(const std::vector<CropKeyframe>& keys) {
  ExpressionPoints points;
  points.reserve(keys.size());
  for (const CropKeyframe& key : keys) points.emplace_back(key.time, key.x);
  return panExpression(points);
}

// Shrinks or enlarges until the first side meets the frame: 1440x1080 in a 1080x1920 frame becomes
// 1080x810. The result can be smaller than the frame on one side, so callers pad it or lay it over
// a background.
std::string fit(int width, int height, const std::string& colour) {
  return "scale=" + std::to_string(width) + ":" + std::to_string(height) +
         ":force_original_aspect_ratio=decrease:force_divisible_by=2:flags=lanczos" + colour;
}

}  // namespace

ReframeMode renderReframeMode(const ReframeSettings& reframe) {
  return reframe.mode == ReframeMode::center ? ReframeMode::autoFace : reframe.mode;
}

bool isFitMode(ReframeMode mode) {
  return mode == ReframeMode::fitBlur || mode == ReframeMode::fitBlack;
}

CanvasBackground backgroundFillFor(const ReelComposition& composition, const std::string& segmentId,
                                   ReframeMode mode) {
  if (const auto& own = composition.segmentSettings(segmentId).canvasBackground) return *own;
  return reelCanvasBackground(composition, mode);
}

CanvasBackground reelCanvasBackground(const ReelComposition& composition, ReframeMode mode) {
  if (composition.canvasBackground) return *composition.canvasBackground;
  CanvasBackground fallback;
  fallback.fill = mode == ReframeMode::fitBlur ? CanvasFill::blur : CanvasFill::color;
  fallback.blurAmount = 45;
  return fallback;
}

// An empty path counts as a missing one. Choose by this rather than by canvas.fill, so that the
// image branches have a picture to read.
CanvasFill effectiveFill(const CanvasBackground& canvas) {
  if (canvas.fill == CanvasFill::image && (!canvas.imagePath || canvas.imagePath->empty()))
    return CanvasFill::color;
  return canvas.fill;
}

// The full amount of 100 gives 4% of the height, so the blur looks alike at every output size. The
// default of 45 gives 0.45 * 0.04 * 1920 = 34.56 at height 1920.
double blurSigma(const CanvasBackground& canvas, double height) {
  return std::clamp(canvas.blurAmount, 0.0, 100.0) / 100 * 0.04 * height;
}

// The mask drops the alpha byte, so 0xFF00A0FF gives "00a0ff"; it also keeps the text to six
// digits, which fit the buffer with their terminator.
std::string rgbHex(int64_t argb) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%06x", static_cast<unsigned>(argb & 0xFFFFFF));
  return buffer;
}

std::string fillHex(int64_t argb) { return rgbHex(bt709ShownThroughBt601(argb)); }

std::string coverScale(int width, int height, const std::string& colour) {
  const std::string size = std::to_string(width) + ":" + std::to_string(height);
  return "scale=" + size + ":force_original_aspect_ratio=increase:flags=bicubic" + colour +
         ",crop=" + size;
}

// The leading comma lets the result follow another filter directly. A caller that starts a chain
// with it has to take the comma off.
std::string canvasBlurSuffix(const CanvasBackground& canvas, int height) {
  const double sigma = blurSigma(canvas, height);
  if (sigma < 0.05) return "";
  return ",gblur=sigma=" + formatFixed(sigma, 2) + ":steps=2";
}

std::string reframeFilter(const std::string& input, const std::string& output, ReframeMode mode,
                          const std::vector<CropKeyframe>& panKeys, double cropX, double vertical,
                          const std::optional<SplitScreenLayout>& plan, int width, int height,
                          const std::string& colour) {
  const std::string ratio = formatFixed(static_cast<double>(width) / height, 6);
  const bool automatic = mode == ReframeMode::autoFace || mode == ReframeMode::autoFaceMulti;
  // Only the automatic modes follow the pan keys, and without keys they fall back to the fixed
  // cropX like the other modes. Center ignores both cropX and vertical.
  std::string x;
  if (mode == ReframeMode::center)
    x = "0.5000";
  else if (automatic && !panKeys.empty())
    x = pathExpression(panKeys);
  else
    x = formatFixed(std::clamp(cropX, 0.0, 1.0), 4);
  const std::string y =
      formatFixed(mode == ReframeMode::center ? 0.5 : std::clamp(vertical, 0.0, 1.0), 4);
  // Takes the largest window of the output's shape that fits the source, with even sides. For
  // 1080x1920 out of 1920x1080 the ratio is 0.5625: the width is min(1920, 607.5), cut to 606, and
  // the height stays 1080. A position of 0 to 1 is a share of the room left over, so 0.5 puts x at
  // 657. The chain has no output label, because the two uses below end it differently.
  const auto crop = [&](const std::string& label) {
    return "[" + label + "]crop=w='trunc(min(iw,ih*" + ratio + ")/2)*2':h='trunc(min(ih,iw/" +
           ratio + ")/2)*2':x='(iw-ow)*" + x + "':y='(ih-oh)*" + y +
           "',scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=lanczos" +
           colour;
  };
  if (mode != ReframeMode::autoFaceMulti || !plan || plan->ranges.empty())
    return crop(input) + "[" + output + "]";
  // The crop reads "sa" plus the output label, which is the first output of the split in
  // splitScreenFilter; the two names must stay the same.
  return splitScreenFilter(input, output, crop("sa" + output), *plan, width, height, colour);
}

std::string splitScreenFilter(const std::string& input, const std::string& output,
                              const std::string& cropText, const SplitScreenLayout& plan, int width,
                              int height, const std::string& colour) {
  // Rounds the top half down to an even number and gives the rest to the bottom, so the two always
  // add up to the frame: 1350 gives 674 and 676.
  const int topH = height / 2 / 2 * 2;
  const int bottomH = height - topH;
  // A panel's height is a share of the source's height, and its width follows from the panel's own
  // shape. With 1080x960 panels pr is 1.125, so a share of 0.5 of a 1920x1080 source cuts 606x540.
  const auto panel = [&](const std::string& label, const SplitPanel& p, int panelHeight) {
    const std::string h = formatFixed(std::clamp(p.height, 0.0, 1.0), 4);
    const std::string y = formatFixed(std::clamp(p.y, 0.0, 1.0), 4);
    const std::string pr = formatFixed(static_cast<double>(width) / panelHeight, 6);
    return "[" + label + "]crop=w='trunc(min(iw,ih*" + h + "*" + pr + ")/2)*2':h='trunc(ih*" + h +
           "/2)*2':x='(iw-ow)*" + pathExpression({p.keyframes.begin(), p.keyframes.end()}) +
           "':y='(ih-oh)*" + y + "',scale=" + std::to_string(width) + ":" +
           std::to_string(panelHeight) + ":flags=lanczos" + colour;
  };
  // Each between() is 1 inside its range, both ends included, so the sum is above zero wherever
  // the split screen shows, even if ranges overlap. An empty list would leave "not()", which is no
  // expression; reframeFilter calls this only with ranges.
  std::string ranges;
  for (const auto& [start, end] : plan.ranges)
    ranges += (ranges.empty() ? "" : "+") + std::string("between(t,") + formatSecondsArg(start) +
              "," + formatSecondsArg(end) + ")";
  const std::string& s = output;
  // Both layouts are made for every frame, and the single crop is laid over the stacked panels
  // whenever the time is outside the ranges. Inside them the overlay is switched off and lets the
  // stack through. cropText must read the "sa" link and end without a label.
  return "[" + input + "]split=3[sa" + s + "][sb" + s + "][sc" + s + "];" + cropText + "[ss" + s +
         "];" + panel("sb" + s, plan.top, topH) + "[st" + s + "];" +
         panel("sc" + s, plan.bottom, bottomH) + "[sbo" + s + "];[st" + s + "][sbo" + s +
         "]vstack[sv" + s + "];[sv" + s + "][ss" + s + "]overlay=0:0:enable='not(" + ranges +
         ")'[" + s + "]";
}

std::string fitWithCanvasFilter(const CanvasBackground& canvas, const std::string& imageLabel,
                                const std::string& input, const std::string& output,
                                int64_t backgroundColor, int width, int height,
                                const std::string& colour) {
  const std::string& s = output;
  switch (effectiveFill(canvas)) {
    case CanvasFill::color:
      return "[" + input + "]" + fit(width, height, colour) + ",pad=" + std::to_string(width) +
             ":" + std::to_string(height) + ":(ow-iw)/2:(oh-ih)/2:color=0x" +
             fillHex(backgroundColor) + "[" + s + "]";
    case CanvasFill::blur:
      // The picture is split because a link can be read only once: one copy covers the frame and
      // is blurred, the other is fitted and centred on top.
      return "[" + input + "]split=2[bg" + s + "][fg" + s + "];[bg" + s + "]" +
             coverScale(width, height, colour) + canvasBlurSuffix(canvas, height) + "[bgb" + s +
             "];[fg" + s + "]" + fit(width, height, colour) + "[fgs" + s + "];[bgb" + s + "][fgs" +
             s + "]overlay=(W-w)/2:(H-h)/2[" + s + "]";
    // The background is the overlay's first input and so sets the frame size; shortest=1 ends the
    // result with whichever stream ends first.
    case CanvasFill::image:
      // The picture is converted to the reel's BT.709 limited range by the
      // scale, exactly: left to itself, FFmpeg 5.1 codes RGB with BT.601.
      return "[" + imageLabel + "]" +
             coverScale(width, height,
                        "+accurate_rnd+full_chroma_int:out_color_matrix=bt709:out_range=tv") +
             ",format=yuv420p" + canvasBlurSuffix(canvas, height) + "," + kBt709Tags +
             ",format=yuv420p,setsar=1[bgb" + s + "];[" + input + "]" + fit(width, height, colour) +
             "[fgs" + s + "];[bgb" + s + "][fgs" + s + "]overlay=(W-w)/2:(H-h)/2:shortest=1[" + s +
             "]";
  }
  return "";
}

std::vector<std::string> canvasImageInputArgs(const std::string& imageInput, int fps,
                                              const std::string& seconds) {
  // These options apply to the input that follows them, so they must stay before -i. A looped
  // still has no end of its own; -t gives it one.
  return {"-loop", "1", "-framerate", std::to_string(fps), "-t", seconds, "-i", imageInput};
}

}  // namespace tandrel
