#pragma once

#include <cstdint>
#include <optional>

namespace tandrel {

// The 64-bit integer nearest to `value` (halves away from zero) or toward
// zero from it; none when `value` is not finite or the result is out of the
// range of int64_t (converting such a value would be undefined).
std::optional<int64_t> roundedInt64(double value);
std::optional<int64_t> truncatedInt64(double value);

}  // namespace tandrel
