/*
 * Builds the downloader from the watched tool locator and gives it a process runner of its own.
 */
#include "app/ytdlp_downloader_provider.h"

#include "app/setup_providers.h"
#include "core/container.h"

namespace tandrel {

const Provider<YtDlpDownloader> ytDlpDownloaderProvider{
    "ytDlpDownloaderProvider", [](ProviderRef& ref) {
      return YtDlpDownloader(ref.watch(toolLocatorProvider), ProcessRunner());
    }};

}  // namespace tandrel
