#pragma once

#include <nlohmann/json_fwd.hpp>

namespace tandrel {

// The JSON value of stored documents, for headers that only name it; the
// readers and the strict helpers are in core/json_read.h.
using Json = nlohmann::ordered_json;

}  // namespace tandrel
