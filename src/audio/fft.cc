/*
 * A forward, unscaled radix-2 FFT that works in place on separate real and imaginary arrays. The
 * constructor prepares the swaps and factors for one size; transform() then only reads them, so
 * one plan serves many calls.
 */
#include "audio/fft.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tandrel {

FftPlan::FftPlan(size_t size) : size_(size) {
  if (size == 0 || !std::has_single_bit(size))
    throw std::invalid_argument("FFT size must be a power of two");
  // j counts upwards with its bits reversed. For size 8 the pairs are (1, 4) and (3, 6); i < j
  // stores each once, as a second swap would undo the first.
  for (size_t i = 1, j = 0; i < size; ++i) {
    size_t bit = size >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      swaps_.push_back(i);
      swaps_.push_back(j);
    }
  }
  twiddleRe_.reserve(size);
  twiddleIm_.reserve(size);
  // Each stage appends len / 2 factors, smallest stage first; transform() walks the tables in the
  // same order.
  for (size_t len = 2; len <= size; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const double stepRe = std::cos(angle);
    const double stepIm = std::sin(angle);
    double wRe = 1;
    double wIm = 0;
    for (size_t k = 0; k < len / 2; ++k) {
      twiddleRe_.push_back(wRe);
      twiddleIm_.push_back(wIm);
      const double nextRe = wRe * stepRe - wIm * stepIm;
      wIm = wRe * stepIm + wIm * stepRe;
      wRe = nextRe;
    }
  }
}

void FftPlan::transform(double* re, double* im) const {
  for (size_t s = 0; s < swaps_.size(); s += 2) {
    const size_t i = swaps_[s];
    const size_t j = swaps_[s + 1];
    std::swap(re[i], re[j]);
    std::swap(im[i], im[j]);
  }
  // The stage of size 2 has the twiddle 1 only: no multiplications.
  if (size_ >= 2) {
    for (size_t i = 0; i < size_; i += 2) {
      const double bRe = re[i + 1], bIm = im[i + 1];
      re[i + 1] = re[i] - bRe;
      im[i + 1] = im[i] - bIm;
      re[i] += bRe;
      im[i] += bIm;
    }
  }
  // Skips the single factor of the size 2 stage.
  const double* twRe = twiddleRe_.data() + 1;
  const double* twIm = twiddleIm_.data() + 1;
  for (size_t len = 4; len <= size_; len <<= 1) {
    const size_t half = len / 2;
    for (size_t start = 0; start < size_; start += len) {
      double* aRe = re + start;
      double* aIm = im + start;
      double* bRe = aRe + half;
      double* bIm = aIm + half;
      for (size_t k = 0; k < half; ++k) {
        const double vRe = bRe[k] * twRe[k] - bIm[k] * twIm[k];
        const double vIm = bRe[k] * twIm[k] + bIm[k] * twRe[k];
        bRe[k] = aRe[k] - vRe;
        bIm[k] = aIm[k] - vIm;
        aRe[k] += vRe;
        aIm[k] += vIm;
      }
    }
    twRe += half;
    twIm += half;
  }
}

// Builds a new plan on every call, so repeated transforms of one size are cheaper with a kept
// FftPlan.
void fftInPlace(std::vector<double>& re, std::vector<double>& im) {
  if (re.size() != im.size()) throw std::invalid_argument("FFT parts differ in length");
  if (re.empty()) return;
  FftPlan(re.size()).transform(re.data(), im.data());
}

}  // namespace tandrel
