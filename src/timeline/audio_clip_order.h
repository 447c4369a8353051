#pragma once

#include <cstdint>

namespace tandrel {

struct AudioClip;

// Orders audio clips by how far their start lies from a time (ms): nearer
// first; equal distances compare equal. Negative, zero or positive.
int compareByStartDistance(int64_t timeMs, const AudioClip& a, const AudioClip& b);

}  // namespace tandrel
