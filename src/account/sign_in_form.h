#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// The text without the Unicode white space around it.
std::string trimmedText(std::string_view text);

// Whether the (trimmed) e-mail reads as an address: no white space, and
// some "@" after at least one character followed, after at least one more,
// by a "." that is not last (the form's rule "^\S+@\S+\.\S+$").
bool isValidSignInEmail(std::string_view email);

}  // namespace tandrel
