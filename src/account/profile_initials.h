#pragma once

#include <optional>
#include <string>

#include "account/account_profile.h"

namespace tandrel {

// Up to two initials of the profile: the first character of each of the
// first two words of its name, or of its e-mail when the name is blank,
// words being separated by runs of white space, "@", ".", "_" and "-".
// Characters are whole code points, upper-cased ("élodie marie" gives "ÉM");
// empty without a profile or words.
std::string profileInitials(const std::optional<AccountProfile>& profile);

}  // namespace tandrel
