#pragma once

#include <string>

namespace tandrel {

// The value rounded half away from zero to a whole number, then "°"
// (12.5 → "13°", -0.4 → "0°"). Not-a-number and infinities show as "–°".
std::string formatDegrees(double value);
// value × 100 rounded half away from zero to one decimal, then "%"
// (0.0125 → "1.3%", 0.02 → "2.0%"); not-a-number and infinities as "–%".
std::string formatPercentOneDecimal(double value);

}  // namespace tandrel
