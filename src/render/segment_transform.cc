/*
 * Writes the filters for segments that are scaled, moved, turned or faded, and the background that
 * shows behind them. Fixed settings use the small helpers, while keyframedTransformFilter turns
 * keyframes into expressions of time and returns the position separately from the filter chain.
 * transformBackdrop returns the label to read the segment from along with its statement, and
 * callers must use that label because a blurred backdrop takes over the original one.
 */
#include "render/segment_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/filter_numbers.h"
#include "render/keyframe_expression.h"
#include "render/segment_framing.h"
#include "timeline/segment_settings.h"

namespace tandrel {
namespace {

// Holds for 0, 360 and -720 alike, so such turns add no rotate filter.
bool turnsWhole(double degrees) { return std::fmod(degrees, 360.0) == 0; }

}  // namespace

// A single keyframe counts, even one that changes nothing.
bool hasTransform(const SegmentSettings& s) {
  return !s.keyframes.empty() || s.scale != 1 || s.scaleY != 1 || s.offsetX != 0 ||
         s.offsetY != 0 || !turnsWhole(s.rotation) || s.opacity != 1;
}

bool hasZoom(const SegmentSettings& s) { return s.zoomStart != 1 || s.zoomEnd != 1; }

// rotw and roth enlarge the output to the turned picture's bounding box, so no corner is cut off.
std::string rotateFilterSuffix(double degrees) {
  if (turnsWhole(degrees)) return "";
  const std::string r = formatFilterNumber(degrees * std::numbers::pi / 180);
  return ",rotate=a=" + r + ":c=none:ow=rotw(" + r + "):oh=roth(" + r + ")";
}

// Here -2 keeps the proportions with an even height. With a vertical scale the height is worked
// out by hand: 1920x1080 to width 1080 at 1.5 gives 911.25, cut to 910.
std::string widthScaleFilter(int baseWidth, double verticalScale) {
  const std::string b = std::to_string(baseWidth);
  if (verticalScale == 1) return "scale=" + b + ":-2:flags=lanczos";
  return "scale=" + b + ":'trunc(ih*" + b + "/iw*" + formatFilterNumber(verticalScale) +
         "/2)*2':flags=lanczos";
}

Backdrop transformBackdrop(const CanvasBackground& canvas, const std::string& segmentLabel,
                           int64_t backgroundColor, int fps, const std::string& imageLabel,
                           const std::string& backdropLabel, const std::string& seconds, int width,
                           int height) {
  const std::string& f = segmentLabel;
  switch (effectiveFill(canvas)) {
    case CanvasFill::color:
      return {"color=c=0x" + fillHex(backgroundColor) + ":s=" + std::to_string(width) + "x" +
                  std::to_string(height) + ":r=" + std::to_string(fps) + ":d=" + seconds + "[" +
                  backdropLabel + "]",
              f};
    case CanvasFill::blur: {
      const std::string blur = canvasBlurSuffix(canvas, height);
      // The segment feeds both the backdrop and the picture, so it is split and the picture goes
      // on under the "a" label. The blur opens its chain here, so its comma is dropped; with no
      // blur, "null" stands in because a chain needs a filter.
      return {"[" + f + "]split=2[" + f + "a][" + f + "b];[" + f + "b]" +
                  (blur.empty() ? "null" : blur.substr(1)) + "[" + backdropLabel + "]",
              f + "a"};
    }
    case CanvasFill::image:
      return {"[" + imageLabel + "]" + coverScale(width, height) +
                  canvasBlurSuffix(canvas, height) + ",fps=" + std::to_string(fps) +
                  ",format=yuv420p,setsar=1[" + backdropLabel + "]",
              f};
  }
  return {};
}

KeyframedTransform keyframedTransformFilter(const KeyframeList& keys, int64_t timeOffsetMs,
                                            int width, double verticalScale,
                                            const std::string& extraScale) {
  const KeyframeList baked = bakeKeyframeEasing(keys);
  double maxW = 0;
  for (const Keyframe& k : baked) maxW = std::max(maxW, k.width);
  // The picture is first scaled once to its widest keyframe, and later frames shrink from there.
  // Widths of 0.5 and 1.2 in a 1080 frame give a base of 1296 and factors of about 0.4167 and 1.
  const int base = std::clamp(2 * static_cast<int>(std::lround(maxW * width / 2)), 2, 16384);
  const auto series = [&](auto value, std::string_view variable = "t") {
    ExpressionPoints points;
    points.reserve(baked.size());
    for (const Keyframe& k : baked) points.emplace_back(k.time + timeOffsetMs, value(k));
    return keyframeExpression(points, variable);
  };
  // If every width is 0 there is nothing to divide by, so the factor is "1" and the base stays at
  // its minimum of 2.
  std::string scale =
      maxW == 0 ? "1" : series([maxW](const Keyframe& k) { return k.width / maxW; });
  // The brackets keep extraScale multiplying the whole expression rather than its last term.
  if (extraScale != "1") scale = "(" + scale + ")*" + extraScale;
  const bool rotating = std::any_of(baked.begin(), baked.end(),
                                    [](const Keyframe& k) { return !turnsWhole(k.rotation); });
  // Written in T because geq names its time that way; the other series use t.
  const std::string opacity = series([](const Keyframe& k) { return k.opacity; }, "T");

  std::string filters = widthScaleFilter(base, verticalScale) + ",format=rgba";
  // An "if(" means that the opacity changes over time, which needs geq and its slow work on each
  // pixel. A constant goes to colorchannelmixer, and a constant of 1 or more needs no filter. Both
  // rely on the alpha channel from format=rgba.
  if (opacity.find("if(") != std::string::npos)
    filters += ",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='alpha(X,Y)*(" + opacity + ")'";
  else if (!baked.empty() && baked.front().opacity < 1)
    filters += ",colorchannelmixer=aa=" + opacity;
  // rotate fixes its output size once, so the frame is a square on the diagonal that holds every
  // angle: 300x400 becomes 500x500. The changing scale has to come after it, with eval=frame to be
  // worked out anew for each frame.
  if (rotating)
    filters += ",rotate=a='" +
               series([](const Keyframe& k) { return k.rotation * std::numbers::pi / 180; }) +
               "':c=none:ow='hypot(iw,ih)':oh=ow";
  if (scale != "1")
    filters += ",scale=w='trunc(iw*" + scale + "/2)*2':h='trunc(ih*" + scale + "/2)*2':eval=frame";
  return {filters, series([](const Keyframe& k) { return k.x; }),
          series([](const Keyframe& k) { return k.y; })};
}

}  // namespace tandrel
