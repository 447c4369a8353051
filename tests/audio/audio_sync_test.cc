/*
 * Checks the estimate of the time shift between two recordings, and the onset envelope and Fourier
 * transform on their own. The shift tests decode generated files to 8 kHz mono and compare
 * estimates in whole milliseconds; the others use samples built in memory. At that rate the
 * envelope's frame of 80 samples lasts 10 ms, which the expected values build on.
 */
#include "audio/audio_sync.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/fft.h"
#include "audio/pcm_decode.h"
#include "audio_fixtures.h"
#include "core/ffmpeg_service.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The rate must stay 8000, as the estimate takes bare samples and the tests count 80 of them as 10
// ms.
PcmSamples decode8k(const fs::path& file) {
  return decodeMonoPcm(FfmpegService(testing::locatorWith()), file.string(), 8000);
}

// The result is positive when the second sound is the later one. 486 samples at 48 kHz and 81 at 8
// kHz are both 10.125 ms, so 10 is expected from each.
TEST(AudioSync, FindsTheShiftOfTheSameSound) {
  testing::TempDir dir;
  const auto bursts = testing::makeBursts(dir.path(), "bursts", 12);
  const auto reference = decode8k(bursts);
  const auto shortBursts = testing::makeBursts(dir.path(), "short", 5);
  struct Case {
    std::string name;
    fs::path a;
    fs::path b;
    int64_t expected;
  };
  // The reversed case names late.wav without making it: the entry above does that, and decoding
  // waits for the loop.
  const std::vector<Case> cases{
      {"1.5 s of silence in front", bursts,
       testing::makeDelayedCopy(bursts, dir / "late.wav", "1500", 8000), 1500},
      {"the pair reversed", dir / "late.wav", bursts, -1500},
      {"486 samples at 48 kHz", bursts,
       testing::makeDelayedCopy(bursts, dir / "late48.wav", "486S", 48000), 10},
      {"81 samples at 8 kHz", bursts,
       testing::makeDelayedCopy(bursts, dir / "late81.wav", "81S", 8000), 10},
      {"late AAC copy, noisy and quieter", bursts,
       testing::makeDelayedCopy(bursts, dir / "late.m4a", "1500", 8000, 0.02, -4.4), 1500},
      {"reference shorter than the 8 s window", shortBursts,
       testing::makeDelayedCopy(shortBursts, dir / "short-late.wav", "1500", 8000), 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = c.a == bursts ? reference : decode8k(c.a);
    EXPECT_EQ(estimateSyncOffsetMs(a, decode8k(c.b)), c.expected);
  }
}

// With silence no lag fits better than another, so the lowest one is expected: 10 ms back for each
// frame after the first, and 20 ms more. 50 frames give -490 - 20 = -510. The reference counts up
// to 12000 frames, so 13000 give -120020.
TEST(AudioSync, SilenceGivesTheLowestLagSearched) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> sound(40000);
  for (float& s : sound) s = noise(random);
  struct Case {
    std::string name;
    size_t referenceFrames;
    std::vector<float> other;
    int64_t expected;
  };
  const std::vector<Case> cases{
      {"two empty signals", 0, {}, -20},
      {"silent reference of 50 frames", 50, sound, -10 * 49 - 20},
      {"silent reference longer than 120 s", 13000, sound, -10 * 12000 - 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> silent(c.referenceFrames * 80, 0.0f);
    EXPECT_EQ(estimateSyncOffsetMs(silent, c.other), c.expected);
  }
}

TEST(AudioSync, OnsetEnvelopeKeepsOnlyRisesOfWholeFrames) {
  // Four whole frames and 50 samples over; the rest must not add a fifth value.
  std::vector<float> samples(80 * 4 + 50, 0.0f);
  for (size_t i = 80; i < 160; ++i) samples[i] = 0.5f;    // loud frame 1
  for (size_t i = 240; i < 320; ++i) samples[i] = 0.25f;  // quieter frame 3
  const auto envelope = onsetEnvelope(samples);
  ASSERT_EQ(envelope.size(), 4u);
  EXPECT_EQ(envelope[0], 0);
  // A constant 0.5 has a mean square of 0.25. The added 1e-7 keeps the logarithm finite for the
  // silent frame before it.
  EXPECT_NEAR(envelope[1], std::log(0.25 + 1e-7) - std::log(1e-7), 1e-9);
  EXPECT_EQ(envelope[2], 0);  // a fall counts as nothing
  EXPECT_NEAR(envelope[3], std::log(0.0625 + 1e-7) - std::log(1e-7), 1e-9);
}

TEST(Fft, MatchesADirectTransform) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-1, 1);
  for (const size_t n : {size_t{64}, size_t{1024}}) {
    SCOPED_TRACE(n);
    std::vector<double> re(n), im(n);
    for (size_t i = 0; i < n; ++i) {
      re[i] = value(random);
      im[i] = value(random);
    }
    std::vector<std::complex<double>> direct(n);
    double scale = 0;
    for (size_t k = 0; k < n; ++k) {
      std::complex<double> sum = 0;
      for (size_t t = 0; t < n; ++t) {
        // Reducing k * t modulo n leaves the angle's direction unchanged, since whole turns drop
        // out, and keeps it small enough for accurate sines.
        const double angle =
            -2 * std::numbers::pi * static_cast<double>((k * t) % n) / static_cast<double>(n);
        sum += std::complex<double>(re[t], im[t]) * std::polar(1.0, angle);
      }
      direct[k] = sum;
      scale = std::max(scale, std::abs(sum));
    }
    fftInPlace(re, im);
    double worst = 0;
    for (size_t k = 0; k < n; ++k)
      worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - direct[k]));
    // The error is measured against the largest bin, so the bound does not depend on n.
    EXPECT_LE(worst / scale, 1e-9);
  }
  std::vector<double> three(3), zeros(3);
  // A length of 3 must be refused with an exception.
  EXPECT_THROW(fftInPlace(three, zeros), std::invalid_argument);
}

}  // namespace
}  // namespace tandrel
