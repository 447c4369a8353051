/*
 * Turns a fraction or an angle into short display text by rounding first and printing the result
 * as an integer.
 */
#include "core/value_formats.h"

#include <cmath>

namespace tandrel {

std::string formatDegrees(double value) {
  const double whole = std::round(value);
  // Outside the range of long long the conversion is undefined.
  if (!std::isfinite(whole) || std::abs(whole) > 9e18) return "–°";
  return std::to_string(static_cast<long long>(whole)) + "°";
}

std::string formatPercentOneDecimal(double value) {
  const double tenths = std::round(value * 1000);
  if (!std::isfinite(tenths) || std::abs(tenths) > 9e18) return "–%";
  const auto n = static_cast<long long>(tenths);
  // The sign is written apart from the digits: -0.004 gives n = -4, magnitude 4 and "-0.4%", where
  // -4 / 10 alone would lose the minus.
  const unsigned long long magnitude =
      n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  return (n < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10) + "%";
}

}  // namespace tandrel
