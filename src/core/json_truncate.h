#pragma once

#include <cstdint>
#include <string_view>

#include "core/json_fwd.h"

namespace tandrel {

// Readers of "number, truncated" values (times in ms written by older
// versions as reals): any JSON number, its fraction dropped toward zero and
// held to the 64-bit range. A value of another type throws JsonReadError.
int64_t truncatedValue(const Json& value, std::string_view what);
int64_t requireTruncated(const Json& object, std::string_view key);
int64_t readTruncatedOr(const Json& object, std::string_view key, int64_t fallback);

}  // namespace tandrel
