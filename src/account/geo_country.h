#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

class HttpClient;

// The path of the country lookup under the cloud service's API base address.
inline constexpr std::string_view kGeoPath = "/v1/geo";
// How long the lookup may take before it is abandoned.
inline constexpr int kGeoTimeoutMs = 2000;

// The country of a lookup reply: only status 200 with a JSON body counts; the
// object under "data" is read instead when there is one; its "country" must
// be a text of two ASCII letters, given back in upper case. Anything else
// gives none.
std::optional<std::string> countryOfGeoReply(int status, std::string_view body);

// Asks the service which country the request comes from (GET apiBase +
// "/v1/geo", 2 s in all). Blocks the calling worker; no failure leaves it: a
// time-out, a network failure or any other reply gives none.
std::optional<std::string> lookUpGeoCountry(const HttpClient& client, const std::string& apiBase);

}  // namespace tandrel
