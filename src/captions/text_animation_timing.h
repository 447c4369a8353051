#pragma once

#include <cstdint>
#include <utility>

#include "captions/caption_enums.h"

namespace tandrel {

// Fade-in and fade-out of an animation (ms); the burned-in script and the
// preview use the same values.
std::pair<int64_t, int64_t> animationFadeTimes(TextAnimation animation);

// The delay between words of a word-by-word reveal over a duration.
int64_t animationWordStep(int64_t durationMs, std::size_t wordCount);

// How long an animation's entrance lasts (ms) for a duration and word count.
int64_t animationEntranceDuration(TextAnimation animation, int64_t durationMs,
                                  std::size_t wordCount);

}  // namespace tandrel
