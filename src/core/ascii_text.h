#pragma once

#include <string>
#include <string_view>

// Text helpers for protocol fields and other ASCII-only formats (header
// values, digests, checksum lists); for user text use the Unicode-aware ones.

namespace tandrel {

// Space, tab, line feed, carriage return, form feed and vertical tab.
bool isAsciiWhiteSpace(char c);
std::string_view trimAsciiWhiteSpace(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string toAsciiLower(std::string_view text);

}  // namespace tandrel
