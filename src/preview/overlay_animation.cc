/*
 * Works out the numbers behind an overlay's look: its shift, opacity and scale at a time, and the
 * chroma and spill channel of a key colour. The clip and image variants pass their spans to one
 * function, where entry and exit progress fold into a single state. Nothing is kept between calls.
 */
#include "preview/overlay_animation.h"

#include <algorithm>

#include "timeline/clip_records.h"
#include "timeline/overlay_items.h"

namespace tandrel {

namespace {

constexpr double kAnimationMs = 300;

// p is 0 at the outer edge of the span and 1 at rest, where each case leaves the state unchanged.
// At p = 0.5 pop scales by 0.7, and slide shifts by 0.075 and halves the opacity.
void applyOverlayAnimation(OverlayAnimationState& motion, OverlayAnimation animation, double p) {
  switch (animation) {
    case OverlayAnimation::none:
      break;
    case OverlayAnimation::fade:
      motion.opacity *= p;
      break;
    case OverlayAnimation::pop:
      motion.scale *= 0.6 * p + 0.4;
      break;
    case OverlayAnimation::slide:
      motion.dy += (1 - p) * 0.15;
      motion.opacity *= p;
      break;
  }
}

struct KeyRgb {
  int r, g, b;
};
KeyRgb keyRgbOf(int64_t argb) {
  return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

}  // namespace

OverlayAnimationState overlayAnimationAt(int64_t t, int64_t start, int64_t end,
                                         OverlayAnimation entry, OverlayAnimation exit) {
  // With start 1000, t = 1150 gives 0.5. Clamping holds times outside the span at 0, and in a span
  // under 600 ms both animations act at once.
  const double pIn = std::clamp(double(t - start) / kAnimationMs, 0.0, 1.0);
  const double pOut = std::clamp(double(end - t) / kAnimationMs, 0.0, 1.0);
  OverlayAnimationState motion;
  applyOverlayAnimation(motion, entry, pIn);
  applyOverlayAnimation(motion, exit, pOut);
  return motion;
}

OverlayAnimationState animationAt(const VideoClip& clip, int64_t t) {
  return overlayAnimationAt(t, clip.start, clip.end(), clip.animationIn, clip.animationOut);
}

OverlayAnimationState animationAt(const ImageOverlay& image, int64_t t) {
  return overlayAnimationAt(t, image.start, image.end, image.animationIn, image.animationOut);
}

KeyChroma keyColorChroma(int64_t argb) {
  const auto [r, g, b] = keyRgbOf(argb);
  // The weights in each sum cancel out, so any grey gives 128 for both.
  return {128 - 0.16874 * r - 0.33126 * g + 0.5 * b, 128 + 0.5 * r - 0.41869 * g - 0.08131 * b};
}

int keySpillChannel(const ChromaKey& key) {
  if (!key.despill) return 0;
  const auto [r, g, b] = keyRgbOf(key.color);
  return g < b && r < b ? 2 : 1;
}

}  // namespace tandrel
