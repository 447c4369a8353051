#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "account/news_repositories.h"
#include "core/async_value.h"
#include "core/notifier.h"
#include "core/provider.h"

// The news feed and the banners in the container.

namespace tandrel {

// The wall clock the feed caches are stamped with (ms since the epoch);
// tests override it.
extern const Provider<std::function<int64_t()>> feedClockProvider;
extern const Provider<std::shared_ptr<const AnnouncementsRepository>>
    announcementsRepositoryProvider;
extern const Provider<std::shared_ptr<const BannersRepository>> bannersRepositoryProvider;

using AnnouncementList = std::vector<Announcement>;
using BannerList = std::vector<Banner>;

// The feed: loading at first, then the list or the error of the last load.
// A load keeps the previous list or error, marked refreshing, until its
// result arrives; a newer load makes an older one's result be dropped. Main
// thread only.
class AnnouncementsNotifier : public Notifier<AsyncValue<AnnouncementList>> {
 public:
  AnnouncementsNotifier(std::shared_ptr<const AnnouncementsRepository> repository,
                        AsyncValue<AnnouncementList> start);
  void load(bool force);
  // Fetches again past the fresh copy.
  void refresh() { load(true); }

 private:
  std::shared_ptr<const AnnouncementsRepository> repository_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

// The visible banners: loading at first, then the list or the error.
class BannersNotifier : public Notifier<AsyncValue<BannerList>> {
 public:
  BannersNotifier(std::shared_ptr<const BannersRepository> repository,
                  AsyncValue<BannerList> start);
  void load();
  // Hides the banner at once, then stores the id (a failure is logged).
  void dismiss(const std::string& id);

 private:
  std::shared_ptr<const BannersRepository> repository_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
  // Closed during this run: a load that read the stored ids before the
  // close was written must not bring the banner back.
  std::set<std::string> dismissed_;
};

// Both load again when the signed-in flag changes, starting from the last
// state (refreshing), never from loading.
extern const NotifierProvider<AnnouncementsNotifier> announcementsProvider;
extern const NotifierProvider<BannersNotifier> bannersProvider;

}  // namespace tandrel
