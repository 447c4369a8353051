#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// The UTF-8 text without leading and trailing Unicode white space (spaces,
// tabs, line breaks, no-break and ideographic spaces). Invalid UTF-8 is
// returned unchanged.
std::string trimWhiteSpace(std::string_view text);

}  // namespace tandrel
