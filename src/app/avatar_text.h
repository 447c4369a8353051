#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tandrel {

// The name's first user-perceived character in upper case; "?" for an
// empty name.
std::string avatarInitial(std::string_view name);
// The palette entry (0..count-1) of the name: the same name always gets the
// same entry, in every run.
std::size_t avatarPaletteIndex(std::string_view name, std::size_t count);

}  // namespace tandrel
