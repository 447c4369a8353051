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

// The plural category of a whole number in one of the ten languages, by the
// common locale data's rules: "zero", "one", "two", "few", "many" or "other".
std::string_view pluralCategory(std::string_view language, long long n);

// fillPlaceholders, and each "{name, plural, =2{…} one{…} other{…}}" group
// replaced by the branch for the value of name: an exact "=N" first, then the
// number's category in the language, then "other". A branch's own "{name}"
// groups are filled the same way. A group that does not parse is kept as
// it stands.
std::string fillMessage(std::string_view text, std::string_view language,
                        std::initializer_list<std::string_view> names,
                        std::initializer_list<std::string> values);

}  // namespace tandrel
