/*
 * Builds the feed repositories from values in the container, runs their fetches in the background
 * and publishes each result as the state of a notifier. A notifier starts from the last state its
 * predecessor left and loads at once; when it is disposed, its state goes back into the holder for
 * the next one. Each load takes a new generation number, which decides on arrival whether the
 * result still counts. A dismissed banner leaves the state first and is stored afterwards.
 */
#include "account/news_providers.h"

#include "account/account_providers.h"
#include "ai/ai_providers.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"

namespace tandrel {
namespace {

// Watching through the caller's ref ties these values to the provider being built, so a change in
// one of them builds the repository again, and with it the notifier that watches the repository.
FeedSource feedSourceOf(ProviderRef& ref) {
  return FeedSource{
      .http = ref.watch(webClientProvider),
      .apiBaseUrl = ref.watch(cloudEndpointsProvider).apiBaseUrl,
      .secrets = ref.watch(secretStoreProvider),
      .settings = ref.watch(settingsRepositoryProvider),
      .nowMs = ref.watch(feedClockProvider),
  };
}

// The last state of a list, kept for the container's life, so a list made
// again (signed in or out) starts from what was shown.
template <class T>
using LastState = std::shared_ptr<AsyncValue<T>>;

const Provider<LastState<AnnouncementList>> lastAnnouncementsProvider{
    "lastAnnouncementsProvider", [](ProviderRef&) {
      return std::make_shared<AsyncValue<AnnouncementList>>(
          AsyncValue<AnnouncementList>::loading());
    }};
const Provider<LastState<BannerList>> lastBannersProvider{
    "lastBannersProvider", [](ProviderRef&) {
      return std::make_shared<AsyncValue<BannerList>>(AsyncValue<BannerList>::loading());
    }};

// Holds the notifier weakly, so the dispose callback does not keep it alive; if it is already
// gone, the holder keeps the state it had.
template <class N, class T>
void keepLastState(ProviderRef& ref, const std::shared_ptr<N>& notifier, LastState<T> last) {
  ref.onDispose([weak = std::weak_ptr<N>(notifier), last] {
    if (auto alive = weak.lock()) *last = alive->state();
  });
}

}  // namespace

const Provider<std::function<int64_t()>> feedClockProvider{
    "feedClockProvider", [](ProviderRef&) { return std::function<int64_t()>(systemNowMs); }};

const Provider<std::shared_ptr<const AnnouncementsRepository>> announcementsRepositoryProvider{
    "announcementsRepositoryProvider", [](ProviderRef& ref) {
      return std::make_shared<const AnnouncementsRepository>(feedSourceOf(ref));
    }};

const Provider<std::shared_ptr<const BannersRepository>> bannersRepositoryProvider{
    "bannersRepositoryProvider",
    [](ProviderRef& ref) { return std::make_shared<const BannersRepository>(feedSourceOf(ref)); }};

AnnouncementsNotifier::AnnouncementsNotifier(
    std::shared_ptr<const AnnouncementsRepository> repository, AsyncValue<AnnouncementList> start)
    : Notifier(std::move(start)), repository_(std::move(repository)) {}

// Results can arrive out of order or after the notifier is gone. Two quick loads on a new notifier
// get the numbers 1 and 2; the result of load 1 then finds 2 and is dropped, whichever finishes
// first.
void AnnouncementsNotifier::load(bool force) {
  const int generation = ++*generation_;
  setState(state().refreshing());
  // The task shares ownership of the repository, so a fetch can outlive the notifier.
  runInBackground(
      [repository = repository_, force] { return repository->fetch(force); },
      [this, weak = std::weak_ptr<int>(generation_), generation](Result<AnnouncementList> result) {
        // This check must come before any use of this: the notifier owns generation_, so a failed
        // lock means the notifier has been destroyed.
        auto alive = weak.lock();
        if (!alive || *alive != generation) return;
        setState(result.ok() ? AsyncValue<AnnouncementList>::data(std::move(result).value())
                             : AsyncValue<AnnouncementList>::failure(result.error()));
      });
}

BannersNotifier::BannersNotifier(std::shared_ptr<const BannersRepository> repository,
                                 AsyncValue<BannerList> start)
    : Notifier(std::move(start)), repository_(std::move(repository)) {}

void BannersNotifier::load() {
  const int generation = ++*generation_;
  setState(state().refreshing());
  runInBackground(
      [repository = repository_] { return repository->fetch(); },
      [this, weak = std::weak_ptr<int>(generation_), generation](Result<BannerList> result) {
        auto alive = weak.lock();
        if (!alive || *alive != generation) return;
        if (!result.ok()) {
          setState(AsyncValue<BannerList>::failure(result.error()));
          return;
        }
        BannerList banners = std::move(result).value();
        // Filtered on arrival, not when the load starts, so a banner dismissed while the fetch ran
        // is covered too.
        std::erase_if(banners, [this](const Banner& b) { return dismissed_.contains(b.id); });
        setState(AsyncValue<BannerList>::data(std::move(banners)));
      });
}

void BannersNotifier::dismiss(const std::string& id) {
  dismissed_.insert(id);
  BannerList shown;
  // With no list yet, the state becomes an empty list. The generation is not raised, so a load
  // under way still delivers its result, filtered by dismissed_.
  if (const auto* current = state().valueOrNull()) shown = *current;
  std::erase_if(shown, [&id](const Banner& banner) { return banner.id == id; });
  setState(AsyncValue<BannerList>::data(std::move(shown)));
  // Does not capture this: the id is stored even if the notifier is gone by then.
  runInBackground([repository = repository_, id] { repository->dismiss(id); },
                  [](const Result<void>& result) {
                    if (!result.ok())
                      logger("Banners").warning("dismiss not stored", result.error());
                  });
}

const NotifierProvider<AnnouncementsNotifier> announcementsProvider{
    "announcementsProvider", [](ProviderRef& ref) {
      // The value is not used; watching the flag is what gets a new notifier made at sign-in and
      // sign-out.
      ref.watch(accountSessionProvider, selectSignedIn);
      // Read, not watched: the holder is only storage, and its content is copied into the new
      // notifier as the starting state.
      auto last = ref.read(lastAnnouncementsProvider);
      auto notifier = std::make_shared<AnnouncementsNotifier>(
          ref.watch(announcementsRepositoryProvider), *last);
      keepLastState(ref, notifier, last);
      notifier->load(false);
      return notifier;
    }};

const NotifierProvider<BannersNotifier> bannersProvider{
    "bannersProvider", [](ProviderRef& ref) {
      ref.watch(accountSessionProvider, selectSignedIn);
      auto last = ref.read(lastBannersProvider);
      auto notifier =
          std::make_shared<BannersNotifier>(ref.watch(bannersRepositoryProvider), *last);
      keepLastState(ref, notifier, last);
      notifier->load();
      return notifier;
    }};

}  // namespace tandrel
