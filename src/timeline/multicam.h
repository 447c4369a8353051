#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

struct MulticamSetup;

// How much later a moment of the take lies in the angle's source than in the
// main angle's: 0 for the main angle and for an asset outside the group.
int64_t multicamOffsetOf(const MulticamSetup& setup, const std::string& assetId);
// True for the main angle and every angle with an offset.
bool multicamContains(const MulticamSetup& setup, const std::string& assetId);

// From a time of the main angle's clock on, the speaker of an angle talks.
struct SpeakerSwitch {
  int64_t timeMs = 0;
  std::string angleId;

  bool operator==(const SpeakerSwitch&) const = default;
};

// Sound levels are measured in windows of 4000 samples at 8000 Hz (500 ms).
inline constexpr int kMulticamSampleRate = 8000;
inline constexpr int kLevelWindowSamples = 4000;
inline constexpr int64_t kLevelWindowMs = 500;

// One level in dB per full window of samples; a last partial window is left
// out.
std::vector<double> windowLevelsDb(const std::vector<float>& samples);
// An angle's levels on the main angle's clock: entry l belongs to l × 500 ms;
// windows before the angle's recording read −100 dB.
std::vector<double> alignedLevels(const std::vector<double>& levels, int64_t offsetMs);
// Who speaks when: the angle loudest against its own median, switched to
// only after it was loudest for 4 windows in a row (2 s), from the start of
// that run. Angles in angle order; ties go to the earlier angle.
std::vector<SpeakerSwitch> speakerTimeline(
    const std::vector<std::pair<std::string, std::vector<double>>>& levelsByAngle);

}  // namespace tandrel
