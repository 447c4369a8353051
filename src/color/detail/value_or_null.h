#pragma once

#include <string_view>

#include "core/json_fwd.h"

namespace tandrel::detail {

// The value under `key` of an object, or a null value when it is missing.
const Json& valueOrNull(const Json& object, std::string_view key);

}  // namespace tandrel::detail
