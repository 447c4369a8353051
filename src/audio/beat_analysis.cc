/*
 * Turns samples into a tempo, beat times and a sound profile for each beat. analyzeBeats first
 * takes the log energy of the bands in each frame, then reduces it to one curve of onset strength.
 * coarseTempo compares that curve with itself one beat later, and a finer search lays beat grids
 * over it and keeps the tempo and phase that collect the most. The band levels are used again at
 * the end, summed over each beat. Positions stay in fractional frames until a beat time is stored,
 * so rounding does not add up.
 */
#include "audio/beat_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>

#include "audio/fft.h"

namespace tandrel {
namespace {

constexpr int kFrameLength = 1024;
constexpr int kHop = 512;
// The distance between frame starts, not the length of a frame, which is twice that.
constexpr double kFrameMs = 512.0 * 1000 / 11025;  // 46.439909297052154
constexpr double kBinHz = 11025.0 / 1024;
// Keeps the logarithm finite for a band without energy: ln(1e-9) is about -20.7.
constexpr double kFloor = 1e-9;
constexpr double kCoarseFrom = 70, kCoarseTo = 180, kCoarseStep = 0.5;
constexpr double kPreferredBpm = 120, kPreferenceWidth = 0.5;
// The fine search reaches 10 BPM either side of the coarse tempo: the
// coarse score leans towards whole-frame periods and can sit several BPM
// off (a 150 BPM click track peaks near 143.6), which a narrower search
// would not recover.
constexpr double kFineReach = 10, kFineStep = 0.05;
constexpr double kPhaseStep = 0.25;

using BandRow = std::array<double, BeatAnalysis::kBands>;

// A beat's length in hops: 120 BPM is 500 ms, about 10.77 frames.
double periodFrames(double bpm) { return 60000 / bpm / kFrameMs; }

// Bin ranges [first, end) of the 16 bands, log-spaced from 60 Hz to 5512.5 Hz.
std::array<std::pair<int, int>, BeatAnalysis::kBands> bandBins() {
  std::array<int, BeatAnalysis::kBands + 1> edge{};
  for (int k = 0; k <= BeatAnalysis::kBands; ++k) {
    const double hz = 60 * std::pow(91.875, k / 16.0);
    // The lower limit of 1 leaves out the constant part in bin 0. The first edge, 60 Hz, falls on
    // bin 6 and the second, about 79.6 Hz, on bin 7, so the lowest band is a single bin.
    edge[k] = std::clamp(static_cast<int>(std::lround(hz / kBinHz)), 1, 512);
  }
  std::array<std::pair<int, int>, BeatAnalysis::kBands> bins{};
  for (int k = 0; k < BeatAnalysis::kBands; ++k)
    bins[k] = {edge[k], std::max(edge[k + 1], edge[k] + 1)};
  return bins;
}

// Log band energies of every frame.
std::vector<BandRow> bandLevels(const std::vector<float>& samples, size_t frames) {
  std::vector<double> window(kFrameLength);
  for (int i = 0; i < kFrameLength; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kFrameLength);
  const auto bins = bandBins();
  const FftPlan plan(kFrameLength);
  std::vector<BandRow> levels(frames);
  // Two real frames go through one complex transform, the first as the real
  // part and the second as the imaginary part; their spectra are separated
  // by symmetry: X1[k] = (Z[k] + conj Z[N-k]) / 2, X2[k] = (Z[k] - conj Z[N-k]) / 2i.
  std::vector<double> re(kFrameLength), im(kFrameLength);
  std::array<double, kFrameLength / 2 + 1> power1{}, power2{};
  for (size_t j = 0; j < frames; j += 2) {
    // With an odd number of frames the last one goes alone, its imaginary part zero, and nothing
    // is read or written past the end.
    const bool pair = j + 1 < frames;
    const float* x1 = samples.data() + j * kHop;
    const float* x2 = pair ? x1 + kHop : nullptr;
    for (int i = 0; i < kFrameLength; ++i) {
      re[i] = x1[i] * window[i];
      im[i] = pair ? x2[i] * window[i] : 0;
    }
    plan.transform(re.data(), im.data());
    for (int k = 0; k <= kFrameLength / 2; ++k) {
      // The mask sends k = 0 to bin 0 instead of 1024, which would be out of range.
      const int m = (kFrameLength - k) & (kFrameLength - 1);
      const double aRe = (re[k] + re[m]) / 2, aIm = (im[k] - im[m]) / 2;
      const double bRe = (im[k] + im[m]) / 2, bIm = (re[m] - re[k]) / 2;
      power1[k] = aRe * aRe + aIm * aIm;
      power2[k] = bRe * bRe + bIm * bIm;
    }
    for (int band = 0; band < BeatAnalysis::kBands; ++band) {
      double e1 = 0, e2 = 0;
      for (int k = bins[band].first; k < bins[band].second; ++k) {
        e1 += power1[k];
        e2 += power2[k];
      }
      levels[j][band] = std::log(e1 + kFloor);
      if (pair) levels[j + 1][band] = std::log(e2 + kFloor);
    }
  }
  return levels;
}

// The centred, smoothed onset flux.
std::vector<double> smoothedFlux(const std::vector<BandRow>& levels) {
  const size_t frames = levels.size();
  std::vector<double> flux(frames, 0);
  // Frame 0 has no predecessor and stays 0. Only rises count, so a band that fades does not cancel
  // one that starts to sound.
  for (size_t j = 1; j < frames; ++j)
    for (int k = 0; k < BeatAnalysis::kBands; ++k)
      flux[j] += std::max(0.0, levels[j][k] - levels[j - 1][k]);
  const double mean =
      frames == 0 ? 0
                  : std::accumulate(flux.begin(), flux.end(), 0.0) / static_cast<double>(frames);
  for (double& f : flux) f = std::max(0.0, f - mean);
  std::vector<double> smooth(frames, 0);
  for (size_t j = 0; j < frames; ++j) {
    double sum = 0, weights = 0;
    for (int l = -2; l <= 2; ++l) {
      const auto at = static_cast<int64_t>(j) + l;
      if (at < 0 || at >= static_cast<int64_t>(frames)) continue;
      const double w = std::exp(-0.5 * l * l);
      sum += w * flux[static_cast<size_t>(at)];
      weights += w;
    }
    // Dividing by the weights actually used keeps the first and last frames from being pulled down
    // by missing neighbours.
    smooth[j] = sum / weights;
  }
  return smooth;
}

// s at a fractional frame position, linearly between frames; 0 outside.
double valueAt(const std::vector<double>& s, double x) {
  const double base = std::floor(x);
  const auto i = static_cast<int64_t>(base);
  if (i < 0 || i + 1 >= static_cast<int64_t>(s.size())) return 0;
  const double t = x - base;
  return s[i] * (1 - t) + s[i + 1] * t;
}

// The sum of s at phase, phase + period, ... below end (at most the last
// frame but one, so both neighbours of every point exist; phase >= 0). The
// hot loop of the analysis: valueAt without its range checks.
double gridSum(const double* s, double phase, double period, double end) {
  double sum = 0;
  for (int64_t k = 0;; ++k) {
    // Multiplied out for each beat rather than added up, so rounding errors do not grow along the
    // piece.
    const double c = phase + static_cast<double>(k) * period;
    if (!(c < end)) break;
    const auto i = static_cast<int64_t>(c);
    const double t = c - static_cast<double>(i);
    sum += s[i] * (1 - t) + s[i + 1] * t;
  }
  return sum;
}

double coarseTempo(const std::vector<double>& s) {
  const auto frames = static_cast<int64_t>(s.size());
  double best = -1;
  std::optional<double> tempo;
  const int steps = static_cast<int>(std::lround((kCoarseTo - kCoarseFrom) / kCoarseStep));
  for (int i = 0; i <= steps; ++i) {
    const double bpm = kCoarseFrom + i * kCoarseStep;
    const double period = periodFrames(bpm);
    double sum = 0;
    const int64_t last = frames - static_cast<int64_t>(std::ceil(period)) - 1;
    for (int64_t j = 0; j <= last; ++j) sum += s[j] * valueAt(s, static_cast<double>(j) + period);
    // Half and double tempo often correlate about equally well, and this bell curve over the
    // logarithm of the tempo decides between them: 150 BPM keeps about 0.91 of its sum, 75 BPM
    // about 0.64.
    const double lean = std::log(bpm / kPreferredBpm) / kPreferenceWidth;
    const double score = sum * std::exp(-0.5 * lean * lean);
    if (score > best) {
      best = score;
      tempo = 60000 / (period * kFrameMs);
    }
  }
  return tempo.value_or(kPreferredBpm);
}

}  // namespace

BeatAnalysis analyzeBeats(const std::vector<float>& samples) {
  const size_t n = samples.size();
  // 1024 samples give one frame, 1535 still one, 1536 two. The check also keeps the unsigned
  // subtraction from wrapping.
  const size_t frames = n >= kFrameLength ? (n - kFrameLength) / kHop + 1 : 0;
  const auto levels = bandLevels(samples, frames);
  const auto s = smoothedFlux(levels);
  const double end = static_cast<double>(frames) - 1;

  const double bpm0 = coarseTempo(s);
  // Starting below 0 lets a score of 0 win, and ties keep the first candidate. Silence thus ends
  // at the lowest tempo of both searches: 70 BPM, then 60.
  double best = -1;
  double bestPhase = 0;
  double bestPeriod = periodFrames(bpm0);
  double bestBpm = bpm0;
  for (double bpm = bpm0 - kFineReach; bpm <= bpm0 + kFineReach; bpm += kFineStep) {
    const double period = periodFrames(bpm);
    // A phase of a whole period or more would only repeat an earlier grid without its first beat.
    for (double phase = 0; phase < period; phase += kPhaseStep) {
      const double score = gridSum(s.data(), phase, period, end);
      if (score > best) {
        best = score;
        bestPhase = phase;
        bestPeriod = period;
        bestBpm = bpm;
      }
    }
  }

  BeatAnalysis result;
  result.bpm = bestBpm;
  result.durationMs = std::llround(static_cast<double>(n) * 1000 / 11025);
  for (int64_t i = 0;; ++i) {
    const double c = bestPhase + static_cast<double>(i) * bestPeriod;
    if (!(c < end)) break;
    result.beatTimesMs.push_back(std::llround(c * kFrameMs));
    BeatAnalysis::Profile profile{};
    const auto from = static_cast<size_t>(std::round(c));
    const auto to = std::min(frames, static_cast<size_t>(std::round(c + bestPeriod)));
    // Levels are logarithms, so a louder passage adds about the same amount to each band, and
    // subtracting the mean takes that out again.
    for (size_t j = from; j < to; ++j)
      for (int k = 0; k < BeatAnalysis::kBands; ++k) profile[k] += levels[j][k];
    const double mean = std::accumulate(profile.begin(), profile.end(), 0.0) / BeatAnalysis::kBands;
    double norm = 0;
    for (double& v : profile) {
      v -= mean;
      norm += v * v;
    }
    norm = std::sqrt(norm);
    if (norm > 0)
      for (double& v : profile) v /= norm;
    result.beatProfiles.push_back(profile);
  }
  return result;
}

std::vector<int64_t> everyNthBeat(const std::vector<int64_t>& beatTimesMs, int step) {
  std::vector<int64_t> picked;
  // A step of 0 would never move the loop on.
  if (step < 1) return picked;
  for (size_t i = 0; i < beatTimesMs.size(); i += static_cast<size_t>(step))
    picked.push_back(beatTimesMs[i]);
  return picked;
}

std::vector<int64_t> detectBeatTimes(const std::vector<float>& samples, int step) {
  return everyNthBeat(analyzeBeats(samples).beatTimesMs, step);
}

}  // namespace tandrel
