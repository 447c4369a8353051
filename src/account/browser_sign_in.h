#pragma once

#include <string>
#include <string_view>

#include "media/pkce.h"

// The pieces of the browser sign-in that need no network: the one-time
// values, the address of the service's connect page and the pages the
// loopback listener answers with.

namespace tandrel {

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
