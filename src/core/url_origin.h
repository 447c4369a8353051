#pragma once

#include <string>

namespace tandrel {

// "scheme://host[:port]" of an absolute http(s) address, lower case, the
// default port left out; "" for anything else (including user info, which
// could disguise the host).
std::string originOf(const std::string& url);
bool isSameOrigin(const std::string& a, const std::string& b);
// An origin fit for the API key: https, or plain http on 127.0.0.1.
bool isKeySafeOrigin(const std::string& url);
// A redirect's Location resolved against the address that sent it; "" when
// it is neither http nor https.
std::string resolveUrl(const std::string& base, const std::string& location);

}  // namespace tandrel
