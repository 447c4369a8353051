/*
 * Turns a double into an int64_t by rounding or truncating first and range-checking the result:
 * 2.5 rounds to 3, -2.7 truncates to -2.
 */
#include "media/whole_number.h"

#include <cmath>

namespace tandrel {
namespace {

std::optional<int64_t> inRange(double whole) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact in a double
  // -2^63 itself fits in int64_t but 2^63 does not, hence "<" on one side and ">=" on the other.
  if (!std::isfinite(whole) || whole < -kLimit || whole >= kLimit) return std::nullopt;
  return static_cast<int64_t>(whole);
}

}  // namespace

std::optional<int64_t> roundedInt64(double value) { return inRange(std::round(value)); }

std::optional<int64_t> truncatedInt64(double value) { return inRange(std::trunc(value)); }

}  // namespace tandrel
