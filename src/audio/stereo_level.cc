/*
 * Formats levels, gains and pan positions as text; levels pass through levelToDb, whose floor
 * keeps silence finite, while a gain has a cut-off of its own.
 */
#include "audio/stereo_level.h"

#include <cmath>

#include "audio/filter_numbers.h"

namespace tandrel {

const StereoLevel StereoLevel::silent{};

std::string StereoLevel::toString() const {
  const auto db = [](double x) { return formatFixed(levelToDb(x), 1); };
  return "StereoLevel(peak " + db(peakLeft) + "/" + db(peakRight) + " dB, rms " + db(rmsLeft) +
         "/" + db(rmsRight) + " dB)";
}

double levelToDb(double x) {
  if (std::isnan(x)) return x;
  if (x <= 0) return -60;
  return std::max(-60.0, 20 * std::log10(x));
}

std::string formatGainDb(double gain) {
  if (std::isnan(gain) || gain <= 0.001) return "-∞";
  const double db = 20 * std::log10(gain);
  const std::string text = formatFixed(db, 1);
  return text.front() == '-' ? text : "+" + text;
}

std::string formatPan(double pan) {
  // Rounding comes before the side is chosen, so a pan of -0.004 reads "C" and not "L0".
  const long n = std::lround(pan * 100);
  if (n == 0) return "C";
  return n < 0 ? "L" + std::to_string(-n) : "R" + std::to_string(n);
}

}  // namespace tandrel
