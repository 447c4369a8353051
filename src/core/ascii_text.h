#pragma once

#include <string>
#include <string_view>

// Text helpers for protocol fields, program output and other ASCII-only
// formats (header values, digests, checksum lists); for user text use the
// Unicode-aware ones.

namespace tandrel {

// Space, tab, line feed, carriage return, form feed and vertical tab.
bool isAsciiWhiteSpace(char c);
// The text without leading and trailing ASCII white space.
std::string_view trimAsciiWhiteSpace(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// The text with "A" to "Z" lowered and every other byte kept, so UTF-8 stays
// valid.
std::string asciiLowerCase(std::string_view text);

}  // namespace tandrel
