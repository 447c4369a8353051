#pragma once

#include <cstddef>
#include <vector>

namespace tandrel {

// The forward discrete Fourier transform of one size (a power of two),
// unscaled: X[k] = sum x[n] exp(-2 pi i k n / N). An iterative radix-2
// Cooley-Tukey transform: bit-reversal permutation, then stages of size
// 2, 4, ..., N whose twiddle factors exp(-2 pi i k / size) are advanced by
// complex multiplication. The permutation and the twiddles are worked out
// once here, so transforming many frames of one size repeats no set-up.
// Immutable after construction; transform may run on any number of threads.
class FftPlan {
 public:
  explicit FftPlan(size_t size);

  size_t size() const { return size_; }
  // re and im hold size() values each; they are replaced by the transform.
  void transform(double* re, double* im) const;

 private:
  size_t size_;
  std::vector<size_t> swaps_;  // pairs (i, j), i < j, of the bit-reversal
  // The twiddles of every stage one after the other: half of the stage's
  // size for each stage, cos and sin parts.
  std::vector<double> twiddleRe_;
  std::vector<double> twiddleIm_;
};

// One transform of re and im (equal lengths, a power of two; an empty
// input is left as it is). Throws std::invalid_argument otherwise.
void fftInPlace(std::vector<double>& re, std::vector<double>& im);

}  // namespace tandrel
