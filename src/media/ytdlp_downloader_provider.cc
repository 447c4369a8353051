/*
 * Defines the provider that builds a YtDlpDownloader from the watched tool locator and a default
 * ProcessRunner.
 */
#include "media/ytdlp_downloader_provider.h"

#include "core/container.h"
#include "core/setup_providers.h"

namespace tandrel {

const Provider<YtDlpDownloader> ytDlpDownloaderProvider{
    "ytDlpDownloaderProvider", [](ProviderRef& ref) {
      return YtDlpDownloader(ref.watch(toolLocatorProvider), ProcessRunner());
    }};

}  // namespace tandrel
