#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tandrel {

// Replaces each "{name}" of the text by the value of that name, in one pass:
// inserted values are never scanned again, so a value holding "{x}" stays as
// it is. Unknown "{...}" groups are kept.
std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string_view> names,
                             std::initializer_list<std::string> values);

}  // namespace tandrel
