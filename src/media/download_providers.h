#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/provider.h"

// What the yt-dlp downloads are built from (the HTTP client is
// webClientProvider of core/shell_providers.h, the model store
// whisperModelStoreProvider of transcribe/transcription_providers.h).

namespace tandrel {

class YtDlpUpdater;

// The updater over the client and the data folder's "bin".
extern const Provider<std::shared_ptr<const YtDlpUpdater>> ytDlpUpdaterProvider;
// The latest yt-dlp release tag, asked for once per run; none when unknown.
extern const FutureProvider<std::optional<std::string>> latestYtDlpTagProvider;
// True when the installed yt-dlp's version and the latest release tag are
// both known and equal; false while either is loading.
extern const Provider<bool> ytDlpUpToDateProvider;

}  // namespace tandrel
