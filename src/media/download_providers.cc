/*
 * Wires the yt-dlp updater, the newest release tag and their comparison into providers. The
 * updater feeds the tag request, and the comparison watches both the tag and the installed
 * version, so a version probe run again after an update reaches it.
 */
#include "media/download_providers.h"

#include "core/app_providers.h"
#include "core/container.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "media/yt_dlp_updater.h"

namespace tandrel {

const Provider<std::shared_ptr<const YtDlpUpdater>> ytDlpUpdaterProvider{
    "ytDlpUpdaterProvider", [](ProviderRef& ref) {
      return std::shared_ptr<const YtDlpUpdater>(std::make_shared<YtDlpUpdater>(
          ref.watch(webClientProvider), ref.watch(appPathsProvider).binDir(), "linux"));
    }};

const FutureProvider<std::optional<std::string>> latestYtDlpTagProvider{
    "latestYtDlpTagProvider", [](ProviderRef& ref) {
      // Answers the request as a function that already holds the updater, so the fetch itself
      // needs no ref.
      return std::function<std::optional<std::string>()>(
          [updater = ref.watch(ytDlpUpdaterProvider)] { return fetchLatestYtDlpTag(*updater); });
    }};

const Provider<bool> ytDlpUpToDateProvider{
    "ytDlpUpToDateProvider", [](ProviderRef& ref) {
      auto installed = ref.watch(toolVersionProvider(Tool::ytDlp));
      auto latest = ref.watch(latestYtDlpTagProvider);
      // The order matters: value() is read only after both hasValue() checks pass.
      return installed.hasValue() && latest.hasValue() &&
             isYtDlpUpToDate(installed.value(), latest.value());
    }};

}  // namespace tandrel
