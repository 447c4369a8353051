#pragma once

#include <string>
#include <string_view>

#include "core/json_fwd.h"

namespace tandrel {

// The cache key of a request: lower-case hex SHA-256 of the values as compact
// JSON text. The first value names the task, so equal inputs of different
// tasks never share a key. Stable across runs.
std::string cacheKeyOf(const Json& values);
// Lower-case hex SHA-256 of bytes.
std::string sha256Hex(std::string_view bytes);
// Lower-case hex SHA-1 of bytes (names of cache files, not security).
std::string sha1Hex(std::string_view bytes);

}  // namespace tandrel
