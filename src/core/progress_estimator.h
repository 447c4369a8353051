#pragma once

#include <chrono>
#include <optional>

namespace tandrel {

// Estimates a job's time left from its progress reports. Times are the job's
// active running time, so pauses neither lower the rate nor count toward the
// warm-up. Not thread-safe: its owner locks.
class ProgressEstimator {
 public:
  using Duration = std::chrono::microseconds;

  // Progress x (0..1) reported at active time t. Progress going backwards
  // restarts the estimate; the rate is sampled at most once a second and
  // smoothed exponentially.
  void feed(Duration t, double x);
  // None before a rate exists, during the first two seconds after the start
  // (or the last restart), and before any progress; zero once x reaches 1.
  std::optional<Duration> remaining() const;

 private:
  static constexpr double kSmoothing = 0.3;
  static constexpr Duration kMinSampleInterval = std::chrono::seconds(1);
  static constexpr Duration kWarmUp = std::chrono::seconds(2);

  std::optional<double> rate_;  // progress per second
  double anchorFraction_ = 0;
  Duration anchorTime_{0};
  double lastFraction_ = 0;
  Duration lastTime_{0};
  Duration startTime_{0};
};

}  // namespace tandrel
