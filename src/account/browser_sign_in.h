#pragma once

#include <string>
#include <string_view>

// The pieces of the browser sign-in that need no network: the one-time
// values, the address of the service's connect page and the pages the
// loopback listener answers with.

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

struct ConnectPageValues {
  std::string redirectUri;
  std::string state;
  std::string codeChallenge;
  std::string deviceName;
};
// webBase + "/app/connect?redirect_uri=..&state=..&code_challenge=..
// &device_name=..&os=linux", each value percent-encoded.
std::string connectPageUrl(const std::string& webBase, const ConnectPageValues& values);

// The whole HTML document the listener answers the browser with.
std::string loopbackResultPage(bool success);

}  // namespace tandrel
