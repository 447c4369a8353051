#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// The label of an enumeration value in the language of currentTexts(), named
// by the enumeration's name and the value's own name ("TrackKind", "video").
// Both names must match exactly (case counts). Nothing for a value without a
// label: the caller then shows a label of its own.
std::optional<std::string> localizedEnumLabel(std::string_view enumName,
                                              std::string_view valueName);

}  // namespace tandrel
