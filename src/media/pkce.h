#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one-time values of a browser sign-in with PKCE (RFC 7636) and the
// query encoding of its addresses.

namespace tandrel {

// `byteCount` bytes of the system's secure random source in base64url
// without "=" (24 bytes give 32 characters, 8 give 11).
std::string randomUrlSafeToken(size_t byteCount);
// The S256 challenge of a verifier: SHA-256 of its characters in base64url
// without "=" (43 characters).
std::string codeChallengeOf(std::string_view verifier);
// Percent-encoding of a query value: every byte but A-Z, a-z, 0-9, "-",
// ".", "_" and "~".
std::string percentEncode(std::string_view value);

}  // namespace tandrel
