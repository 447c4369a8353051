#pragma once

#include <string>
#include <string_view>

#include "core/json_fwd.h"
#include "core/shared_list.h"

namespace tandrel::detail {

Json textListToJson(const SharedList<std::string>& texts);
// The list of texts under `key`: empty when missing or null; a value that is
// not a list, or an element that is not text, throws JsonReadError.
SharedList<std::string> textListFromJson(const Json& object, std::string_view key);

}  // namespace tandrel::detail
