#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tandrel {

struct BeatAnalysis;

// A span (start, end) of the music source in ms, start < end: the form an
// audio clip keeps its remix pieces in.
using RemixPiece = std::pair<int64_t, int64_t>;
using RemixPlan = std::vector<RemixPiece>;

// Every join of two pieces is a crossfade of this length.
inline constexpr int64_t kRemixCrossfadeMs = 120;

// The played length of the pieces: their spans less one crossfade per join.
int64_t remixLength(const RemixPlan& pieces);
// round(60000 / bpm).
int64_t beatPeriodMs(const BeatAnalysis& analysis);
// How alike the four beats from i and from j sound: the mean dot product
// of their profiles over the pairs that exist, -1 when none does.
double beatSimilarity(const BeatAnalysis& analysis, int64_t i, int64_t j);

// A plan that plays the music for exactly targetMs from its start, jumping
// at a beat to a similar beat whole bars away to leave a stretch out or to
// repeat one (at most 8 times); a plain cut of the beginning when no jump
// fits and the music is longer; none when the music cannot be made that
// long (or the target is not positive).
std::optional<RemixPlan> planRemix(const BeatAnalysis& analysis, int64_t targetMs);

struct RemixOutcome {
  double bpm = 0;
  std::optional<RemixPlan> plan;

  bool operator==(const RemixOutcome&) const = default;
};

// The beat analysis of the samples (11025 Hz) and its plan for the target;
// the work a background worker runs for a remix.
RemixOutcome planRemixInWorker(const std::vector<float>& samples, int64_t targetMs);

}  // namespace tandrel
