/*
 * Connects the download services: one HTTP client serves both the model store and the updater, and
 * the updater serves the tag request whose answer is compared with the installed version. Inputs
 * are taken through ref.watch, so an overridden client reaches both services.
 */
#include "app/download_providers.h"

#include "app/app_providers.h"
#include "app/setup_providers.h"
#include "core/container.h"
#include "core/http_client.h"
#include "media/whisper_model_download.h"
#include "media/yt_dlp_updater.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {

const Provider<std::shared_ptr<const HttpClient>> webClientProvider{
    "webClientProvider",
    [](ProviderRef&) { return std::shared_ptr<const HttpClient>(std::make_shared<HttpClient>()); }};

const Provider<std::shared_ptr<const WhisperModelStore>> whisperModelStoreProvider{
    "whisperModelStoreProvider", [](ProviderRef& ref) {
      return std::shared_ptr<const WhisperModelStore>(std::make_shared<WhisperModelStore>(
          ref.watch(webClientProvider),
          WhisperModelFolders::of(ref.watch(toolLocatorProvider),
                                  ref.watch(appPathsProvider).modelsDir()),
          defaultModelRepositoryUrl()));
    }};

const Provider<std::shared_ptr<const YtDlpUpdater>> ytDlpUpdaterProvider{
    "ytDlpUpdaterProvider", [](ProviderRef& ref) {
      return std::shared_ptr<const YtDlpUpdater>(std::make_shared<YtDlpUpdater>(
          ref.watch(webClientProvider), ref.watch(appPathsProvider).binDir(), "linux"));
    }};

const FutureProvider<std::optional<std::string>> latestYtDlpTagProvider{
    "latestYtDlpTagProvider", [](ProviderRef& ref) {
      // The updater is captured while ref is at hand; the returned function makes the request and
      // needs no ref.
      return std::function<std::optional<std::string>()>(
          [updater = ref.watch(ytDlpUpdaterProvider)] { return fetchLatestYtDlpTag(*updater); });
    }};

const Provider<bool> ytDlpUpToDateProvider{
    "ytDlpUpToDateProvider", [](ProviderRef& ref) {
      auto installed = ref.watch(toolVersionProvider(Tool::ytDlp));
      auto latest = ref.watch(latestYtDlpTagProvider);
      // Both hasValue checks come first, so value() is not read from a result that is loading or
      // failed. A finished tag request may still hold no tag, which is passed on as it is.
      return installed.hasValue() && latest.hasValue() &&
             isYtDlpUpToDate(installed.value(), latest.value());
    }};

}  // namespace tandrel
