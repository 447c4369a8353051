/*
 * Turns JSON numbers into 64-bit integers by cutting the fraction and clamping what does not fit;
 * the two key readers add the handling of a missing or null key.
 */
#include "core/json_truncate.h"

#include <cmath>
#include <limits>

#include "core/json_read.h"

namespace tandrel {

int64_t truncatedValue(const Json& value, std::string_view what) {
  // Unsigned values go through double, so one above the signed maximum is clamped below instead of
  // wrapping.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  const double number = std::trunc(valueAs<double>(value, what));
  // 2^63 is exactly representable; anything at or above it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (number >= kLimit) return std::numeric_limits<int64_t>::max();
  // -2^63 itself fits, hence < here and >= above.
  if (number < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(number);
}

int64_t requireTruncated(const Json& object, std::string_view key) {
  return truncatedValue(requireKey<Json>(object, key), key);
}

int64_t readTruncatedOr(const Json& object, std::string_view key, int64_t fallback) {
  const auto value = readOptional<Json>(object, key);
  return value ? truncatedValue(*value, key) : fallback;
}

}  // namespace tandrel
