#pragma once

#include <string>

#include "core/json_fwd.h"

namespace tandrel {

// The value as JSON text indented by two spaces per level: the same text
// as Json::dump(2), written several times faster for documents of long
// texts. Throws nlohmann's type_error for a text that is not UTF-8, as dump.
std::string indentedJsonText(const Json& value);

}  // namespace tandrel
