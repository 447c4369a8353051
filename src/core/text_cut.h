#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// The first `count` characters (Unicode code points) of a UTF-8 text, cut
// at a character boundary so the result stays valid UTF-8; the whole text
// when it has no more characters than that.
std::string_view firstCharacters(std::string_view text, std::size_t count);

// The text cut to its first `count` characters followed by "…" when it is
// longer; else the text itself.
std::string shortenWithEllipsis(std::string_view text, std::size_t count);

}  // namespace tandrel
