#include "audio/audio_sync.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "audio/fft.h"

namespace tandrel {
namespace {

constexpr int64_t kFrame = 80;            // 10 ms at 8000 Hz
constexpr int64_t kMaxLagFrames = 12000;  // 120 s
constexpr int64_t kWindow = 64000;        // 8 s
constexpr int64_t kWindowStep = 8000;
constexpr int64_t kFineReachSamples = 160;  // samples either side of the coarse lag

// The frame lag k that best lines b up with a: b delayed by k frames.
int64_t coarseLagFrames(const std::vector<double>& oa, const std::vector<double>& ob) {
  const auto na = static_cast<int64_t>(oa.size());
  const auto nb = static_cast<int64_t>(ob.size());
  const size_t n = std::bit_ceil(static_cast<size_t>(std::max<int64_t>(1, na + nb)));
  std::vector<double> aRe(n, 0), aIm(n, 0), bRe(n, 0), bIm(n, 0);
  std::copy(oa.begin(), oa.end(), aRe.begin());
  std::copy(ob.begin(), ob.end(), bRe.begin());
  const FftPlan plan(n);
  plan.transform(aRe.data(), aIm.data());
  plan.transform(bRe.data(), bIm.data());
  // Oa x conj(Ob), transformed forward once more: index k mod n holds n
  // times the circular correlation sum of oa[m] ob[m + k].
  for (size_t i = 0; i < n; ++i) {
    const double re = aRe[i] * bRe[i] + aIm[i] * bIm[i];
    const double im = aIm[i] * bRe[i] - aRe[i] * bIm[i];
    aRe[i] = re;
    aIm[i] = im;
  }
  plan.transform(aRe.data(), aIm.data());
  const auto size = static_cast<int64_t>(n);
  double best = -std::numeric_limits<double>::infinity();
  int64_t bestLag = 0;
  for (int64_t k = -std::min(kMaxLagFrames, na - 1); k <= std::min(kMaxLagFrames, nb - 1); ++k) {
    const double value = aRe[static_cast<size_t>(((k % size) + size) % size)];
    if (value > best) {
      best = value;
      bestLag = k;
    }
  }
  return bestLag;
}

// The start of a's loudest window of `width` samples, on an 8000-sample
// grid, its energy estimated on every fourth sample.
int64_t loudestWindowStart(const std::vector<float>& a, int64_t width) {
  const auto length = static_cast<int64_t>(a.size());
  double best = -1;
  int64_t bestStart = 0;
  for (int64_t u = 0; u + width <= length; u += kWindowStep) {
    double energy = 0;
    for (int64_t m = u; m < u + width; m += 4) energy += double(a[m]) * a[m];
    if (energy > best) {
      best = energy;
      bestStart = u;
    }
  }
  return bestStart;
}

// The sum of a[m] b[m + lag] over m in [from, to) where b has the sample.
double correlationAt(const std::vector<float>& a, const std::vector<float>& b, int64_t from,
                     int64_t to, int64_t lag) {
  const int64_t first = std::max(from, -lag);
  const int64_t last = std::min(to, static_cast<int64_t>(b.size()) - lag);
  if (last <= first) return 0;
  const float* pa = a.data() + first;
  const float* pb = b.data() + first + lag;
  const int64_t count = last - first;
  // Four partial sums keep the additions independent, so they pipeline.
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    s0 += double(pa[i]) * pb[i];
    s1 += double(pa[i + 1]) * pb[i + 1];
    s2 += double(pa[i + 2]) * pb[i + 2];
    s3 += double(pa[i + 3]) * pb[i + 3];
  }
  for (; i < count; ++i) s0 += double(pa[i]) * pb[i];
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

std::vector<double> onsetEnvelope(const std::vector<float>& samples) {
  const size_t frames = samples.size() / kFrame;
  std::vector<double> envelope(frames, 0);
  double previous = 0;
  for (size_t j = 0; j < frames; ++j) {
    double sum = 0;
    for (size_t i = j * kFrame; i < (j + 1) * kFrame; ++i) sum += double(samples[i]) * samples[i];
    const double energy = std::log(sum / kFrame + 1e-7);
    if (j > 0) envelope[j] = std::max(0.0, energy - previous);
    previous = energy;
  }
  return envelope;
}

int64_t estimateSyncOffsetMs(const std::vector<float>& a, const std::vector<float>& b) {
  const int64_t k = coarseLagFrames(onsetEnvelope(a), onsetEnvelope(b));
  const int64_t width = std::min<int64_t>(kWindow, static_cast<int64_t>(a.size()));
  const int64_t u = loudestWindowStart(a, width);
  const int64_t coarse = k * kFrame;
  double best = -std::numeric_limits<double>::infinity();
  int64_t bestLag = coarse;
  for (int64_t l = coarse - kFineReachSamples; l <= coarse + kFineReachSamples; ++l) {
    const double s = correlationAt(a, b, u, u + width, l);
    if (s > best) {
      best = s;
      bestLag = l;
    }
  }
  return std::llround(static_cast<double>(bestLag) * 1000 / 8000);
}

}  // namespace tandrel
