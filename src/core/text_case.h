#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// The text lower-cased with GLib's Unicode case mapping (g_utf8_strdown),
// the one lower-casing of search texts and the texts they are matched with.
std::string lowerCaseText(std::string_view text);

}  // namespace tandrel
