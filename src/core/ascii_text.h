#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// The text with "A" to "Z" lowered and every other byte kept, so UTF-8 stays
// valid. For matching ASCII phrases in program output.
std::string asciiLowerCase(std::string_view text);

// The text without leading and trailing ASCII white space (space, tab, line
// breaks, vertical tab, form feed).
std::string_view trimAsciiWhiteSpace(std::string_view text);

}  // namespace tandrel
