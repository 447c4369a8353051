/*
 * Fits a piece of music to a target length by jumping between beats that sound alike. planRemix
 * tries pairs of beats: a forward jump leaves music out, a backward one repeats it. Each candidate
 * must reach the target with a small surplus, which is cut from the end, and beatSimilarity less a
 * penalty for the surplus picks the winner. The result is a list of time ranges to be joined with
 * crossfades.
 */
#include "audio/remix_plan.h"

#include <cmath>
#include <cstdlib>

#include "audio/beat_analysis.h"

namespace tandrel {
namespace {

constexpr int64_t kMinBeats = 12;
constexpr int64_t kEdgeBeats = 4;  // jump points stay this far from either end
constexpr int64_t kBar = 4;        // jumps are whole bars of four beats
constexpr int64_t kMaxRepeats = 8;
constexpr int64_t kMaxExcessPeriods = 4;
constexpr double kExcessPenalty = 0.1;  // per beat period of excess

// The candidate of a jump from beat j to beat l: its pieces are
// (0, b[j]), repeats - 1 times (b[l], b[j]) when jumping back, then (b[l], D).
struct Jump {
  int64_t j = 0;
  int64_t l = 0;
  int64_t repeats = 1;
  int64_t length = 0;
};

RemixPlan piecesOf(const Jump& jump, const std::vector<int64_t>& beats, int64_t duration) {
  RemixPlan plan{{0, beats[jump.j]}};
  for (int64_t r = 1; r < jump.repeats; ++r) plan.emplace_back(beats[jump.l], beats[jump.j]);
  plan.emplace_back(beats[jump.l], duration);
  return plan;
}

}  // namespace

// Each join overlaps two pieces by one crossfade, so three pieces lose two crossfades from their
// sum; an empty plan has length 0.
int64_t remixLength(const RemixPlan& pieces) {
  int64_t sum = 0;
  for (const auto& [start, end] : pieces) sum += end - start;
  const auto joins = static_cast<int64_t>(pieces.size()) - 1;
  return sum - kRemixCrossfadeMs * std::max<int64_t>(0, joins);
}

// Rounded to whole milliseconds: 120 beats per minute give 500, and 128 give 469.
int64_t beatPeriodMs(const BeatAnalysis& analysis) { return std::llround(60000 / analysis.bpm); }

// Averages the dot products of the band profiles over the four beats from i and from j. Pairs
// outside the profiles are skipped, and -1 comes back when none is left.
double beatSimilarity(const BeatAnalysis& analysis, int64_t i, int64_t j) {
  const auto count = static_cast<int64_t>(analysis.beatProfiles.size());
  double sum = 0;
  int pairs = 0;
  for (int64_t k = 0; k < kBar; ++k) {
    const int64_t a = i + k;
    const int64_t b = j + k;
    if (a < 0 || b < 0 || a >= count || b >= count) continue;
    const auto& pa = analysis.beatProfiles[static_cast<size_t>(a)];
    const auto& pb = analysis.beatProfiles[static_cast<size_t>(b)];
    for (int band = 0; band < BeatAnalysis::kBands; ++band) sum += pa[band] * pb[band];
    ++pairs;
  }
  return pairs == 0 ? -1 : sum / pairs;
}

std::optional<RemixPlan> planRemix(const BeatAnalysis& analysis, int64_t targetMs) {
  if (targetMs < 1) return std::nullopt;
  const int64_t duration = analysis.durationMs;
  const int64_t period = beatPeriodMs(analysis);
  const auto& beats = analysis.beatTimesMs;
  const auto n = static_cast<int64_t>(beats.size());

  std::optional<Jump> best;
  double bestScore = 0;
  // A target within one beat period of the duration is not worth a jump and goes to the plain cut
  // at the end.
  if (std::abs(duration - targetMs) > period && n >= kMinBeats) {
    // With 16 beats, both j and l run from 4 to 11.
    for (int64_t j = kEdgeBeats; j <= n - 1 - kEdgeBeats; ++j) {
      for (int64_t l = kEdgeBeats; l <= n - 1 - kEdgeBeats; ++l) {
        if (std::abs(j - l) < kBar || (j - l) % kBar != 0) continue;
        Jump jump{j, l, 1, 0};
        const int64_t head = beats[j];
        const int64_t tail = duration - beats[l];
        if (j < l) {
          jump.length = head + tail - kRemixCrossfadeMs;
        } else {
          // What one jump back gains: the repeated stretch less the crossfade of its join. Without
          // a gain, repeating could not lengthen the music.
          const int64_t stretch = beats[j] - beats[l] - kRemixCrossfadeMs;
          if (stretch <= 0) continue;
          const int64_t missing = targetMs - duration + kRemixCrossfadeMs;
          // ceil(missing / stretch) for either sign of missing.
          const int64_t repeats = missing / stretch + (missing % stretch > 0 ? 1 : 0);
          if (repeats < 1 || repeats > kMaxRepeats) continue;
          jump.repeats = repeats;
          jump.length =
              head + (repeats - 1) * (beats[j] - beats[l]) + tail - kRemixCrossfadeMs * repeats;
        }
        const int64_t excess = jump.length - targetMs;
        // Too short is never accepted. At a period of 500 ms the surplus may be up to 2000 ms, and
        // 1000 ms of it costs 0.2 of the score below.
        if (excess < 0 || excess > kMaxExcessPeriods * period) continue;
        // The surplus is cut from the last piece, which must keep some sound.
        if (excess >= tail) continue;
        const double score = beatSimilarity(analysis, j, l) - static_cast<double>(excess) *
                                                                  kExcessPenalty /
                                                                  static_cast<double>(period);
        // Strictly greater, so among equal scores the first pair found stays, and the same input
        // gives the same plan.
        if (!best || score > bestScore) {
          best = jump;
          bestScore = score;
        }
      }
    }
  }
  if (best) {
    RemixPlan plan = piecesOf(*best, beats, duration);
    if (best->length > targetMs) plan.back().second -= best->length - targetMs;
    return plan;
  }
  // Without a usable jump a shorter target just keeps the beginning; an equal or longer one gets
  // no plan.
  if (targetMs < duration) return RemixPlan{{0, targetMs}};
  return std::nullopt;
}

RemixOutcome planRemixInWorker(const std::vector<float>& samples, int64_t targetMs) {
  const BeatAnalysis analysis = analyzeBeats(samples);
  return {analysis.bpm, planRemix(analysis, targetMs)};
}

}  // namespace tandrel
