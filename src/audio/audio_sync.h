#pragma once

#include <cstdint>
#include <vector>

namespace tandrel {

// The rises of loudness of an 8000 Hz signal, one value per 10 ms frame of
// 80 samples (a trailing partial frame is ignored): frame j's energy is
// ln(mean square + 1e-7), and the value is max(0, energy - the previous
// frame's energy), 0 for the first frame.
std::vector<double> onsetEnvelope(const std::vector<float>& samples);

// How far the same sound is shifted between two 8000 Hz recordings, in ms:
// a sound at time t in a is at t + result in b. A coarse lag of whole 10 ms
// frames from the correlation of the onset envelopes (within 120 s either
// way), then the exact sample lag within 20 ms of it over the loudest
// 8 seconds of a, rounded to whole ms. There is no notion of "no match":
// with a digitally silent or empty signal the result is the lowest lag
// searched less 20 ms (-20 for two empty signals). Pure; any thread.
int64_t estimateSyncOffsetMs(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace tandrel
