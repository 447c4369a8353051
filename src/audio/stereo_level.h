#pragma once

#include <string>

namespace tandrel {

// The level of a stereo signal: peak and RMS of each channel as linear
// amplitudes, 1.0 being full scale (more means clipping, 0 silence).
struct StereoLevel {
  double peakLeft = 0;
  double peakRight = 0;
  double rmsLeft = 0;
  double rmsRight = 0;

  // All four values 0: what a missing level stands for.
  static const StereoLevel silent;

  // "StereoLevel(peak -6.0/-60.0 dB, rms …)", each value in dB with one
  // decimal.
  std::string toString() const;
  bool operator==(const StereoLevel&) const = default;
};

// 20·log10(x), floored at -60 dB (also for x <= 0); NaN stays NaN.
double levelToDb(double x);

// The gain of a fader in dB with one decimal and a "+" from 0 up ("+6.0",
// "-6.0"); "-∞" at 0.001 and below.
std::string formatGainDb(double gain);

// The pan position in whole percent: "C" at the centre, "L25", "R100".
std::string formatPan(double pan);

}  // namespace tandrel
