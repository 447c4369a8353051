#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tandrel {

// Nearest whole millisecond, halves away from zero.
inline int64_t roundMs(double value) { return std::llround(value); }

// value limited to lo..hi; when lo exceeds hi the answer is lo (std::clamp is
// undefined there, and an item shorter than its fades or hold produces such
// bounds).
template <class T>
T clampTo(T value, T lo, T hi) {
  return std::max(lo, std::min(value, hi));
}

// Integer division rounded down and up (b > 0), for negative a too.
constexpr int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }
constexpr int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 && a > 0 ? 1 : 0); }

}  // namespace tandrel
