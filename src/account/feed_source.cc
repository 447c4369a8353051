/*
 * Supplies the steps that fetchCachedFeed in the header strings together: reading the token,
 * judging the stored stamp, fetching the list and storing it again. A reply that is missing, not a
 * 200 or not JSON comes back as none, which sends fetchCachedFeed to the stored copy. JSON of the
 * wrong shape throws instead and leaves the cache as it was. The audience derived from the token
 * ties a stored copy to the signed-in or signed-out state it was fetched in.
 */
#include "account/feed_source.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "account/cloud_api_client.h"
#include "core/http_client.h"
#include "core/json_read.h"
#include "core/logging.h"
#include "core/secret_store.h"
#include "core/settings_repository.h"
#include "core/url_origin.h"

namespace tandrel {
namespace {

// One GET of the API base followed by the path; none when it throws.
std::optional<HttpResponse> get(const FeedSource& source, std::string_view path,
                                const std::optional<std::string>& token) {
  HttpRequest request{.url = source.apiBaseUrl + std::string(path)};
  if (token) request.headers.emplace_back("authorization", "Bearer " + *token);
  // Keeps the bearer token on the address the caller has checked. A 3xx then comes back as an
  // ordinary reply, which fetchFeedItems turns into none.
  request.followRedirects = false;
  request.connectTimeout = kFeedTimeLimit;
  request.totalTimeout = kFeedTimeLimit;
  try {
    return source.http->send(request);
  } catch (const std::exception& error) {
    logger("Feed").fine(std::string("no reply: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace

int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string_view feedAudience(const std::optional<std::string>& token) {
  return token ? "app" : "public";
}

// With nowMs 5000 and a window of 1000 ms, stamps from 4001 to 5000 are fresh; 4000 is too old and
// 5001 lies in the future.
bool isFeedStampFresh(const std::optional<std::string>& stamp, std::string_view audience,
                      int64_t nowMs, std::chrono::milliseconds window) {
  if (!stamp) return false;
  const std::string_view text = *stamp;
  const auto colon = text.find(':');
  // Exactly one colon is accepted, so "app:17:5" is stale just like a stamp without any.
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
    return false;
  }
  if (text.substr(0, colon) != audience) return false;
  const std::string_view digits = text.substr(colon + 1);
  int64_t at = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), at);
  // The number has to fill the rest of the stamp: "app:12x" stops early and "app:" has no digits.
  // A value too large for int64_t is reported through `error`.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
  // Written so that no stamp, however far off, overflows.
  return at <= nowMs && at > nowMs - window.count();
}

std::optional<std::vector<Json>> fetchFeedItems(const FeedSource& source, const FeedKeys& keys,
                                                const std::optional<std::string>& token) {
  // Has to stay ahead of the first get, which attaches the token.
  if (!isKeySafeOrigin(source.apiBaseUrl)) return std::nullopt;
  auto reply = get(source, token ? keys.appPath : keys.publicPath, token);
  // A refused token costs one more request, to the public path without the header; whatever that
  // returns is final. fetchCachedFeed still stamps the list "app", since its audience comes from
  // the stored token.
  if (reply && token && reply->status == 401) reply = get(source, keys.publicPath, std::nullopt);
  if (!reply || reply->status != 200) return std::nullopt;
  return feedItemsOfBody(decodeReplyText(reply->body, reply->headers.get("content-type")));
}

std::optional<std::vector<Json>> feedItemsOfBody(std::string_view text) {
  // With exceptions turned off, text that is not JSON gives a discarded value, so it ends as none
  // and not as an error.
  const Json body = Json::parse(text, nullptr, false);
  if (body.is_discarded()) return std::nullopt;
  const Json& object = requireObject(body, "reply");
  std::vector<Json> items;
  const Json& data = arrayOrEmpty(object, "data");
  items.reserve(data.size());
  for (const auto& element : data) items.push_back(requireObject(element, "data item"));
  return items;
}

namespace detail {

std::optional<std::string> readFeedToken(const FeedSource& source) {
  return source.secrets->read(kCloudAppTokenSecret);
}

std::optional<std::string> readFeedSetting(const FeedSource& source, std::string_view key) {
  return source.settings->getValue(std::string(key)).get();
}

void storeFeedCache(const FeedSource& source, const FeedKeys& keys, std::string text,
                    std::string_view audience) {
  // The text is written, and waited for, before its stamp. If the second write fails, the old
  // stamp remains beside the new text; the reverse order could mark an old list as fresh.
  source.settings->setValue(std::string(keys.cacheKey), std::move(text)).get();
  source.settings
      ->setValue(std::string(keys.cacheAtKey),
                 std::string(audience) + ":" + std::to_string(source.nowMs()))
      .get();
}

}  // namespace detail
}  // namespace tandrel
