/*
 * Reads the announcement and banner feeds through one cached fetch and keeps the ids of dismissed
 * banners in the settings. Each feed brings its own keys, its conversion from JSON and the
 * functions that read and write its cache text. Banners are filtered by the stored ids after the
 * fetch, and dismiss adds to those ids, so later fetches leave the banner out.
 */
#include "account/news_repositories.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/settings_repository.h"

namespace tandrel {
namespace {

using std::chrono::hours;

constexpr FeedKeys kAnnouncementKeys{"/v1/announcements", "/v1/app/announcements",
                                     kAnnouncementsCacheSetting, kAnnouncementsCacheAtSetting,
                                     hours(1)};
// The six hours are the window isCacheFresh measures a banner stamp against.
constexpr FeedKeys kBannerKeys{"/v1/banners", "/v1/app/banners", kBannersCacheSetting,
                               kBannersCacheAtSetting, hours(6)};

}  // namespace

std::vector<Announcement> AnnouncementsRepository::fetch(bool force) const {
  return fetchCachedFeed<Announcement>(
      source_, kAnnouncementKeys, force,
      [this](const Json& json) { return announcementFromJson(json, source_.apiBaseUrl); },
      parseCachedAnnouncements, announcementsCacheText);
}

// None means that no items were obtained; a feed that is merely empty gives an empty list instead.
std::optional<std::vector<Announcement>> AnnouncementsRepository::fetchRemote(
    const std::optional<std::string>& token) const {
  auto items = fetchFeedItems(source_, kAnnouncementKeys, token);
  if (!items) return std::nullopt;
  std::vector<Announcement> out;
  for (const auto& item : *items) out.push_back(announcementFromJson(item, source_.apiBaseUrl));
  return out;
}

std::vector<Banner> BannersRepository::fetch() const {
  auto banners = fetchCachedFeed<Banner>(source_, kBannerKeys, false, bannerFromJson,
                                         parseCachedBanners, bannersCacheText);
  // Filtered outside the cached fetch, so a dismissal also takes effect on a cached list. Banners
  // a, b and c with b stored give a and c.
  const auto dismissed = dismissedIds();
  std::erase_if(banners, [&](const Banner& banner) {
    return std::find(dismissed.begin(), dismissed.end(), banner.id) != dismissed.end();
  });
  return banners;
}

std::optional<std::vector<Banner>> BannersRepository::fetchRemote(
    const std::optional<std::string>& token) const {
  auto items = fetchFeedItems(source_, kBannerKeys, token);
  if (!items) return std::nullopt;
  std::vector<Banner> out;
  for (const auto& item : *items) out.push_back(bannerFromJson(item));
  return out;
}

bool BannersRepository::isCacheFresh(std::string_view audience) const {
  return isFeedStampFresh(detail::readFeedSetting(source_, kBannersCacheAtSetting), audience,
                          source_.nowMs(), kBannerKeys.trustWindow);
}

std::vector<std::string> parseDismissedIds(const std::optional<std::string>& text) {
  std::vector<std::string> ids;
  if (!text) return ids;
  // With exceptions turned off, bad JSON gives a discarded value and so an empty list. From ["a",
  // 3, "a", "b"] the result is a and b: the number and the repeat are skipped and the order is
  // kept.
  const Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return ids;
  for (const auto& element : json) {
    if (!element.is_string()) continue;
    const auto& id = element.get_ref<const std::string&>();
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> BannersRepository::dismissedIds() const {
  return parseDismissedIds(detail::readFeedSetting(source_, kBannersDismissedSetting));
}

// Waits for the update to finish, which is why BannersNotifier calls it in the background. Stored
// text that does not parse counts as empty and is replaced by a list of this one id.
void BannersRepository::dismiss(const std::string& id) const {
  source_.settings
      ->updateValue(kBannersDismissedSetting,
                    [id](const std::optional<std::string>& stored) -> std::optional<std::string> {
                      // Starts from the text the update hands in, not from a list read earlier.
                      auto ids = parseDismissedIds(stored);
                      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
                      return Json(ids).dump();
                    })
      .get();
}

}  // namespace tandrel
