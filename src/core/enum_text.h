#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// The text form of an enumeration value, "Type.value"; also the key of the
// value's localized label.
std::string enumText(std::string_view type, std::string_view name);

}  // namespace tandrel
