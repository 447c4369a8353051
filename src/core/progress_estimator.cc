/*
 * Turns progress reports into a smoothed rate: feed samples the gain since an anchor point, then
 * moves the anchor up, and remaining divides the unfinished share by that rate.
 */
#include "core/progress_estimator.h"

#include <cmath>

namespace tandrel {

void ProgressEstimator::feed(Duration t, double x) {
  if (x < lastFraction_) {
    rate_.reset();
    startTime_ = t;
    anchorTime_ = t;
    anchorFraction_ = x;
  }
  lastFraction_ = x;
  lastTime_ = t;
  if (t - anchorTime_ < kMinSampleInterval) return;
  const double seconds = std::chrono::duration<double>(t - anchorTime_).count();
  const double sample = (x - anchorFraction_) / seconds;
  // The first sample is taken whole; later, a rate of 0.10 and a sample of 0.20 give 0.10 + 0.10 *
  // 0.3 = 0.13.
  if (sample >= 0) rate_ = rate_ ? *rate_ + (sample - *rate_) * kSmoothing : sample;
  anchorFraction_ = x;
  anchorTime_ = t;
}

std::optional<ProgressEstimator::Duration> ProgressEstimator::remaining() const {
  if (!rate_ || *rate_ <= 0) return std::nullopt;
  if (lastTime_ - startTime_ < kWarmUp) return std::nullopt;
  if (lastFraction_ <= 0) return std::nullopt;
  if (lastFraction_ >= 1) return Duration(0);
  return Duration(std::llround((1 - lastFraction_) / *rate_ * 1e6));
}

}  // namespace tandrel
