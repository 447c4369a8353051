#pragma once

#include "core/provider.h"
#include "media/ytdlp_downloader.h"

namespace tandrel {

// The link downloader over the current tool locator; re-created when the
// locator changes (the user's program paths).
extern const Provider<YtDlpDownloader> ytDlpDownloaderProvider;

}  // namespace tandrel
