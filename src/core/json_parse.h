#pragma once

#include <string_view>

#include "core/json_fwd.h"

namespace tandrel {

// Parses a stored document into an ordered value. Unlike Json::parse, each
// object is built once at its full size, so nested values are never copied
// while their parent grows (an ordered object copies its values when it
// grows, its keys being const). A repeated key keeps its first place and its
// last value. Text that is not JSON throws JsonReadError.
Json parseJsonDocument(std::string_view text);

}  // namespace tandrel
