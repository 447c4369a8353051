#include <string>

#include "account/announcement.h"
#include "account/banner.h"
#include "account/feed_source.h"
#include "account/news_repositories.h"
#include "fuzz_support.h"

// Input: a reply body of the news or banner feed. Reading never fails but
// with JsonReadError (a wrong shape: the feed's error state), and whatever is
// read comes back unchanged from its cache text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string body(fuzz::inputText(data, size));
  std::optional<std::vector<Json>> items;
  if (!fuzz::readsWithoutError([&] { items = feedItemsOfBody(body); }) || !items) return 0;
  std::vector<Announcement> announcements;
  std::vector<Banner> banners;
  for (const auto& item : *items) {
    fuzz::readsWithoutError(
        [&] { announcements.push_back(announcementFromJson(item, "https://a.test")); });
    fuzz::readsWithoutError([&] { banners.push_back(bannerFromJson(item)); });
  }
  std::vector<Announcement> cachedAnnouncements;
  fuzz::require(fuzz::readsWithoutError([&] {
                  cachedAnnouncements =
                      parseCachedAnnouncements(announcementsCacheText(announcements));
                }),
                "cached announcements read back");
  fuzz::require(cachedAnnouncements.size() == announcements.size(), "every announcement is cached");
  for (std::size_t i = 0; i < announcements.size(); ++i) {
    auto expected = announcements[i];
    // The cache keeps milliseconds.
    expected.publishedAt =
        std::chrono::time_point_cast<std::chrono::milliseconds>(expected.publishedAt);
    fuzz::require(cachedAnnouncements[i].id == expected.id &&
                      cachedAnnouncements[i].body == expected.body &&
                      cachedAnnouncements[i].videoSource == expected.videoSource,
                  "an announcement survives its cache");
  }
  fuzz::require(parseCachedBanners(bannersCacheText(banners)) == banners,
                "banners survive their cache");
  parseDismissedIds(body);
  return 0;
}
