/*
 * Computes the edits and display values of an overlay video's inspector. Clips are taken by value,
 * so an edit returns a changed copy and the caller decides whether to store it.
 */
#include "fx/overlay_video_edits.h"

#include <algorithm>
#include <cmath>

#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"

namespace tandrel {

double steppedClipSpeed(double speed) {
  // NaN would pass through round and clamp, so it falls back to normal speed, as do infinities.
  if (!std::isfinite(speed)) return 1;
  // Steps of 1/20: 1.23 × 20 = 24.6 rounds to 25, giving 1.25.
  return std::clamp(std::round(speed * 20) / 20, 0.25, 4.0);
}

VideoClip withClipSpeed(VideoClip clip, double speed) {
  const double next = steppedClipSpeed(speed);
  // Must be read before clip.speed is overwritten. 4000 ms at speed 1.5 play 6000 ms of source,
  // which last 3000 ms at speed 2. The floor of 100 ms wins over the span: 200 ms of source at
  // speed 4 would last 50 ms but get 100.
  const double played = std::round(double(clip.duration) * clip.speed);
  clip.duration = std::max<int64_t>(100, std::llround(played / next));
  clip.speed = next;
  return clip;
}

VideoClip withVideoPlacement(VideoClip clip, VideoPlacement placement) {
  switch (placement) {
    case VideoPlacement::fullFrame:
      clip.x = 0.5;
      clip.y = 0.5;
      clip.width = 1.0;
      clip.rotation = 0;
      clip.opacity = 1;
      break;
    // Rotation and opacity keep their values here, unlike in the full frame case.
    case VideoPlacement::cornerPip:
      clip.x = 0.75;
      clip.y = 0.2;
      clip.width = 0.4;
      break;
  }
  return clip;
}

VideoClip resetVideoClip(VideoClip clip, bool transform, bool blending) {
  if (transform) {
    clip.x = 0.5;
    clip.y = 0.5;
    clip.width = 0.5;
    clip.rotation = 0;
    clip.scaleY = 1;
    clip.keyframes = KeyframeList();
  }
  if (blending) {
    clip.opacity = 1;
    clip.blend = OverlayBlend::normal;
  }
  return clip;
}

double videoClipHeightFraction(double width, double aspect, double stretch, int canvasWidth,
                               int canvasHeight) {
  // The negated test also catches a NaN aspect.
  if (canvasHeight <= 0 || !(aspect > 0)) return 0;
  return width * double(canvasWidth) / aspect / double(canvasHeight) * stretch;
}

KeyframeStripModel videoClipStripModel(const VideoClip& clip) {
  const int64_t start = clip.start;
  const int64_t in = clip.sourceIn;
  // Keeps the division in sourceToTimeline away from zero and negative speeds.
  const double speed = clip.speed > 0 ? clip.speed : 1;
  // Both lambdas hold copies, so the model stays usable after the clip passed in is gone.
  return {
      .start = clip.start,
      .end = clip.end(),
      .sourceIn = clip.sourceIn,
      .sourceOut = clip.sourceIn + clip.sourceSpanMs(),
      .timelineToSource = [clip](int64_t t) { return clip.sourceTimeAt(t); },
      .sourceToTimeline =
          [start, in, speed](int64_t s) { return start + std::llround(double(s - in) / speed); }};
}

std::string segmentEngineLabel(SegmentEngine engine) {
  if (engine == SegmentEngine::auto_ || engine == SegmentEngine::modnet) {
    return localizedEnumLabel("SegmentEngine", "modnet").value_or("MODNet");
  }
  return localizedEnumLabel("SegmentEngine", nameOf(engine)).value_or("Apple Vision");
}

BackgroundRemovalView backgroundRemovalView(const VideoClip& clip,
                                            const std::optional<std::string>& reason,
                                            bool generating) {
  BackgroundRemovalView view;
  view.on = clip.backgroundMatte.has_value();
  // A reason blocks only switching on; a clip with a matte can still be switched off.
  view.switchEnabled = !generating && !(reason && !view.on);
  view.progressShown = generating;
  view.reasonShown = reason && !view.on;
  view.outdatedShown = view.on && !clip.matteIfCovering();
  view.processAgainEnabled = !generating && !reason;
  return view;
}

}  // namespace tandrel
