/*
 * Asks the service for the caller's country and reduces the answer to two upper-case letters or
 * none. lookUpGeoCountry does the sending and hands status and body to countryOfGeoReply, which
 * judges them without any network access.
 */
#include "account/geo_country.h"

#include <nlohmann/json.hpp>

#include "core/http_client.h"
#include "core/logging.h"

namespace tandrel {
namespace {

// Explicit ranges keep the result independent of the locale.
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::string> countryOfGeoReply(int status, std::string_view body) {
  if (status != 200) return std::nullopt;
  auto document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const nlohmann::json* holder = &document;
  // "data" replaces the top level only when it is an object: {"data":null,"country":"pt"} still
  // gives "PT". Once it is chosen, a country missing there is not looked for at the top level.
  if (auto data = document.find("data"); data != document.end() && data->is_object()) {
    holder = &*data;
  }
  const auto country = holder->find("country");
  if (country == holder->end() || !country->is_string()) return std::nullopt;
  auto code = country->get<std::string>();
  // The size counts bytes, so a single two-byte UTF-8 character passes it and is stopped by the
  // letter tests.
  if (code.size() != 2 || !isAsciiLetter(code[0]) || !isAsciiLetter(code[1])) return std::nullopt;
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return code;
}

std::optional<std::string> lookUpGeoCountry(const HttpClient& client, const std::string& apiBase) {
  HttpRequest request;
  request.url = apiBase + std::string(kGeoPath);
  request.headers = {{"Accept", "application/json"}};
  request.connectTimeout = std::chrono::milliseconds(kGeoTimeoutMs);
  request.totalTimeout = std::chrono::milliseconds(kGeoTimeoutMs);
  try {
    const auto response = client.send(request);
    return countryOfGeoReply(response.status, response.body);
  } catch (const std::exception& error) {
    logger("GeoCountry").fine(std::string("country lookup failed: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace tandrel
