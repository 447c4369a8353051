#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_fwd.h"

namespace tandrel {

class HttpClient;
class SecretStore;
class SettingsRepository;

// What the announcements and the banners read: the service's API base, the
// shared HTTP client, the stored cloud token and the settings table, and
// the wall clock (milliseconds since the epoch; tests fake it). Neither list
// goes through the cloud API client: their failures never reach the user.
struct FeedSource {
  std::shared_ptr<const HttpClient> http;
  std::string apiBaseUrl;
  std::shared_ptr<SecretStore> secrets;
  std::shared_ptr<const SettingsRepository> settings;
  std::function<int64_t()> nowMs;
};

// Where one list lives on the service and in the settings table, and how
// long its copy is trusted.
struct FeedKeys {
  std::string_view publicPath;
  std::string_view appPath;
  std::string_view cacheKey;
  std::string_view cacheAtKey;
  std::chrono::milliseconds trustWindow;
};

inline constexpr std::chrono::seconds kFeedTimeLimit{10};

// The wall clock in milliseconds since the epoch.
int64_t systemNowMs();

// "app" with a stored cloud token, else "public".
std::string_view feedAudience(const std::optional<std::string>& token);

// The stamp "<audience>:<ms>" is for this audience and its time lies at
// most `window` back (a time in the future is not trusted).
bool isFeedStampFresh(const std::optional<std::string>& stamp, std::string_view audience,
                      int64_t nowMs, std::chrono::milliseconds window);

// The reply's "data" items: the app path with the token (again on the
// public path without it after a 401), else the public path. None when no
// 200 reply came (no connection, the 10-second limit, another status), or
// its body is not JSON, or the API base is neither https nor http on
// 127.0.0.1 (the token would travel in clear). Throws JsonReadError when the
// body is JSON of the wrong shape: not an object, or "data" not a list of
// objects.
std::optional<std::vector<Json>> fetchFeedItems(const FeedSource& source, const FeedKeys& keys,
                                                const std::optional<std::string>& token);

// The "data" items of a 200 reply's text (already decoded): none when it
// is not JSON; JsonReadError when it is JSON of the wrong shape.
std::optional<std::vector<Json>> feedItemsOfBody(std::string_view text);

// One list cached in the settings table, shared by the announcements and
// the banners: the fresh copy when `force` is off, else the service's list
// (stored with the audience and time), else the stored copy whatever its
// audience and age. Blocking (worker thread). Throws what `read` and the
// shape check throw.
template <class Item>
std::vector<Item> fetchCachedFeed(
    const FeedSource& source, const FeedKeys& keys, bool force,
    const std::function<Item(const Json&)>& read,
    const std::function<std::vector<Item>(const std::optional<std::string>&)>& parseCache,
    const std::function<std::string(const std::vector<Item>&)>& cacheText);

namespace detail {
std::optional<std::string> readFeedToken(const FeedSource& source);
std::optional<std::string> readFeedSetting(const FeedSource& source, std::string_view key);
void storeFeedCache(const FeedSource& source, const FeedKeys& keys, std::string text,
                    std::string_view audience);
}  // namespace detail

template <class Item>
std::vector<Item> fetchCachedFeed(
    const FeedSource& source, const FeedKeys& keys, bool force,
    const std::function<Item(const Json&)>& read,
    const std::function<std::vector<Item>(const std::optional<std::string>&)>& parseCache,
    const std::function<std::string(const std::vector<Item>&)>& cacheText) {
  const auto token = detail::readFeedToken(source);
  const std::string_view audience = feedAudience(token);
  if (!force && isFeedStampFresh(detail::readFeedSetting(source, keys.cacheAtKey), audience,
                                 source.nowMs(), keys.trustWindow)) {
    if (auto cached = detail::readFeedSetting(source, keys.cacheKey)) return parseCache(cached);
  }
  auto remote = fetchFeedItems(source, keys, token);
  if (!remote) return parseCache(detail::readFeedSetting(source, keys.cacheKey));
  std::vector<Item> items;
  items.reserve(remote->size());
  for (const auto& element : *remote) items.push_back(read(element));
  detail::storeFeedCache(source, keys, cacheText(items), audience);
  return items;
}

}  // namespace tandrel
