/*
 * Gives the timings of text entrances: fixed times for the animations of the whole text, and for
 * typewriter and wordPop a delay between words that shrinks as words are added.
 */
#include "captions/text_animation_timing.h"

#include <algorithm>

namespace tandrel {
namespace {

constexpr int64_t kWordRevealMs = 150;
constexpr int64_t kMaxWordStepMs = 220;

}  // namespace

std::pair<int64_t, int64_t> animationFadeTimes(TextAnimation animation) {
  switch (animation) {
    case TextAnimation::none:
      return {0, 0};
    case TextAnimation::fade:
      return {250, 250};
    case TextAnimation::pop:
      return {80, 150};
    case TextAnimation::slideUp:
      return {200, 200};
    case TextAnimation::typewriter:
    case TextAnimation::wordPop:
      return {0, 150};
  }
  return {0, 0};
}

int64_t animationWordStep(int64_t durationMs, std::size_t wordCount) {
  if (wordCount < 2) return 0;
  // All words start within about 60 % of the duration: 8 words over 2000 ms step by 150 ms, while
  // 3 words would give 400 and are held at 220.
  return std::min<int64_t>(kMaxWordStepMs, int64_t(double(durationMs) * 0.6 / double(wordCount)));
}

int64_t animationEntranceDuration(TextAnimation animation, int64_t durationMs,
                                  std::size_t wordCount) {
  switch (animation) {
    case TextAnimation::none:
      return 0;
    case TextAnimation::fade:
      return 250;
    case TextAnimation::pop:
      return 180;
    case TextAnimation::slideUp:
      return 300;
    case TextAnimation::typewriter:
    case TextAnimation::wordPop:
      if (wordCount < 2) return kWordRevealMs;
      // The last word starts after wordCount - 1 steps, then needs its own reveal: 7 * 150 + 150 =
      // 1200 ms for those 8 words.
      return animationWordStep(durationMs, wordCount) * int64_t(wordCount - 1) + kWordRevealMs;
  }
  return 0;
}

}  // namespace tandrel
