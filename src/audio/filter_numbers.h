#pragma once

#include <string>

namespace tandrel {

// x with exactly `decimals` decimals, the exact value of the double rounded
// to the nearest step with ties away from zero (0.03125 to 4 places gives
// 0.0313); a negative x keeps its "-" even when it rounds to zero.
std::string formatFixed(double x, int decimals);

// The number text of filter arguments that are not times: four decimals,
// then trailing zeros and a bare point removed (2 → "2", 0.10 → "0.1").
// Magnitudes of 1e21 and more are written in exponent form ("1e+21"),
// not-a-number as "NaN", infinities as "Infinity" and "-Infinity".
std::string formatFilterNumber(double x);

// x × 100 rounded half away from zero, then "%".
std::string formatPercent(double x);

}  // namespace tandrel
