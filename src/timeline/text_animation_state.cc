/*
 * Computes how a text looks at one moment from its span, its animation and its loop, keeping no
 * state between calls. The fades and the entrance are worked out first; the loop motion is added
 * once the entrance is over, starting from its neutral position so that nothing jumps.
 */
#include "timeline/text_animation_state.h"

#include <cmath>

#include "captions/text_animation_timing.h"
#include "timeline/time_math.h"

namespace tandrel {
namespace {

constexpr double kSlideDrop = 0.05;
constexpr int64_t kSlideMs = 300;
constexpr int64_t kPopGrowMs = 180;
constexpr double kPopFrom = 0.6;
constexpr int64_t kWordRevealMs = 150;
constexpr double kPulseGrowth = 0.08;
constexpr double kPulseHalfPeriod = 400;
constexpr double kWiggleDegrees = 4;
constexpr double kWiggleQuarter = 400;

double unit(double value) { return clampTo(value, 0.0, 1.0); }

// 0..1 over the first `ms` of a span; 1 when the span has no such part.
double ramp(int64_t elapsed, int64_t ms) {
  return ms > 0 ? unit(double(elapsed) / double(ms)) : 1.0;
}

// u mod period, never negative.
double wrapped(double u, double period) {
  const double r = std::fmod(u, period);
  return r < 0 ? r + period : r;
}

}  // namespace

TextAnimationState textAnimationState(TextAnimation animation, TextLoop loop, int64_t startMs,
                                      int64_t endMs, int64_t timeMs, std::size_t wordCount) {
  TextAnimationState state;
  const int64_t elapsed = timeMs - startMs;
  const int64_t remaining = endMs - timeMs;
  const auto [fadeIn, fadeOut] = animationFadeTimes(animation);
  const bool revealed =
      animation == TextAnimation::typewriter || animation == TextAnimation::wordPop;
  // The fades multiply, so in a span too short for both they overlap and the text never gets fully
  // opaque.
  state.opacity = ramp(elapsed, fadeIn) * ramp(remaining, fadeOut);
  switch (animation) {
    case TextAnimation::pop:
      // At 90 ms the ramp is 0.5 and the scale 0.6 + 0.4 × 0.5 = 0.8.
      state.scale = kPopFrom + (1 - kPopFrom) * ramp(elapsed, kPopGrowMs);
      break;
    case TextAnimation::slideUp:
      state.offsetY = (1 - ramp(elapsed, kSlideMs)) * kSlideDrop;
      break;
    case TextAnimation::typewriter:
    case TextAnimation::wordPop: {
      const int64_t step = animationWordStep(endMs - startMs, wordCount);
      std::vector<double> opacities(wordCount);
      std::vector<double> scales(wordCount);
      for (std::size_t j = 0; j < wordCount; ++j) {
        // Word j appears at step × j. With a step of 200 and 475 ms elapsed, word 2 started at
        // 400, so it is visible at scale 0.5 + 0.5 × 0.5 = 0.75.
        const int64_t delay = step * int64_t(j);
        opacities[j] = elapsed < delay ? 0.0 : 1.0;
        scales[j] = 0.5 + 0.5 * unit(double(elapsed - delay) / double(kWordRevealMs));
      }
      state.wordOpacities = std::move(opacities);
      if (animation == TextAnimation::wordPop) state.wordScales = std::move(scales);
      break;
    }
    default:
      break;
  }

  const int64_t entrance = animationEntranceDuration(animation, endMs - startMs, wordCount);
  // Word reveals take no pulse, but they do wiggle.
  if (loop == TextLoop::none || (loop == TextLoop::pulse && revealed) || elapsed < entrance) {
    return state;
  }
  const double u = double(elapsed - entrance);
  if (loop == TextLoop::pulse) {
    // A triangle wave 0, 1, 0 over 800 ms: at u = 600 w is 1.5, folded to 0.5, for a scale of
    // 1.04.
    double w = wrapped(u, 2 * kPulseHalfPeriod) / kPulseHalfPeriod;
    if (w > 1) w = 2 - w;
    state.scale *= 1 + kPulseGrowth * w;
  } else {
    // A triangle wave 0, 1, 0, -1, 0 over 1600 ms: u = 1200 gives v = 3, folded to -1 or -4
    // degrees, and u = 1400 gives 3.5, folded to -0.5 or -2 degrees.
    double v = wrapped(u, 4 * kWiggleQuarter) / kWiggleQuarter;
    if (v > 1) v = v > 3 ? v - 4 : 2 - v;
    state.rotation = kWiggleDegrees * v;
  }
  return state;
}

}  // namespace tandrel
