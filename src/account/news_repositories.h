#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account/announcement.h"
#include "account/banner.h"
#include "account/feed_source.h"

namespace tandrel {

inline constexpr const char* kAnnouncementsCacheSetting = "announcements_cache";
inline constexpr const char* kAnnouncementsCacheAtSetting = "announcements_cache_at";
inline constexpr const char* kBannersCacheSetting = "banners_cache";
inline constexpr const char* kBannersCacheAtSetting = "banners_cache_at";
inline constexpr const char* kBannersDismissedSetting = "banners_dismissed";

// The news feed of the cloud service, its copy trusted for an hour per
// audience. Blocking (worker threads); immutable and thread-safe.
class AnnouncementsRepository {
 public:
  explicit AnnouncementsRepository(FeedSource source) : source_(std::move(source)) {}

  // The list to show; never fails for network reasons, throws JsonReadError
  // for a reply of the wrong shape. `force` skips the fresh copy.
  std::vector<Announcement> fetch(bool force = false) const;
  // The service's list, or none when none was obtained.
  std::optional<std::vector<Announcement>> fetchRemote(
      const std::optional<std::string>& token) const;

 private:
  FeedSource source_;
};

// The banners of the cloud service, their copy trusted for six hours per
// audience, and the ids the user closed. Blocking (worker threads);
// thread-safe.
class BannersRepository {
 public:
  explicit BannersRepository(FeedSource source) : source_(std::move(source)) {}

  // The banners to show, in reply order, without the dismissed ones.
  std::vector<Banner> fetch() const;
  std::optional<std::vector<Banner>> fetchRemote(const std::optional<std::string>& token) const;
  bool isCacheFresh(std::string_view audience) const;
  // Stored ids in the order they were closed (duplicates dropped).
  std::vector<std::string> dismissedIds() const;
  // Adds the id in one database job: two dismissals in a row keep both.
  void dismiss(const std::string& id) const;

 private:
  FeedSource source_;
};

// The stored "banners_dismissed" text read as ids: null or text that is not
// a JSON array gives none, and elements that are not text are skipped.
std::vector<std::string> parseDismissedIds(const std::optional<std::string>& text);

}  // namespace tandrel
