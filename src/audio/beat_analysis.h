#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tandrel {

// The tempo and beat grid of a piece of music, from mono samples at
// 11025 Hz.
struct BeatAnalysis {
  static constexpr int kBands = 16;
  using Profile = std::array<double, kBands>;

  double bpm = 0;
  // Ms from the first sample, ascending: the starts of the analysis frames
  // on the beat, so a beat lies up to a frame (46 ms) before its onset.
  std::vector<int64_t> beatTimesMs;
  // One per beat: the spectrum's shape over that beat in 16 log-spaced
  // bands, mean removed and scaled to length 1 (all 0 when flat), so the
  // dot product of two profiles is 1 for the same shape whatever the level.
  std::vector<Profile> beatProfiles;
  int64_t durationMs = 0;  // round(n * 1000 / 11025)

  bool operator==(const BeatAnalysis&) const = default;
};

// Onset flux of 1024-sample frames every 512 samples, a coarse tempo
// (70..180 BPM, leaning towards 120), then the tempo within 10 BPM of it
// and the phase whose grid collects the most flux. Input shorter than one
// frame gives 60 BPM and no beats; digital silence a grid 1000 ms apart.
// Pure and synchronous: callers run it on a worker.
BeatAnalysis analyzeBeats(const std::vector<float>& samples);

// Every step-th time, starting with the first (step 4: one per bar of four).
std::vector<int64_t> everyNthBeat(const std::vector<int64_t>& beatTimesMs, int step);

// The beat times of the samples at every step-th beat (see everyNthBeat).
// Runs on a worker.
std::vector<int64_t> detectBeatTimes(const std::vector<float>& samples, int step);

}  // namespace tandrel
