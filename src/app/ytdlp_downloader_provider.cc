#include "app/ytdlp_downloader_provider.h"

#include "app/container.h"
#include "app/setup_providers.h"

namespace tandrel {

const Provider<YtDlpDownloader> ytDlpDownloaderProvider{
    "ytDlpDownloaderProvider", [](ProviderRef& ref) {
      return YtDlpDownloader(ref.watch(toolLocatorProvider), ProcessRunner());
    }};

}  // namespace tandrel
