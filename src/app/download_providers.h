#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/provider.h"

// The shared HTTP client and what the speech-model and yt-dlp downloads are
// built from.

namespace tandrel {

class HttpClient;
class WhisperModelStore;
class YtDlpUpdater;

// The application's one HTTP client; tests override it (for example with a
// client that trusts their own certificate).
extern const Provider<std::shared_ptr<const HttpClient>> webClientProvider;
// The model store over the client, the program's, the data folder's and the
// working folder's "models"; refreshed after each model download or delete
// so readers see the change.
extern const Provider<std::shared_ptr<const WhisperModelStore>> whisperModelStoreProvider;
// The updater over the client and the data folder's "bin".
extern const Provider<std::shared_ptr<const YtDlpUpdater>> ytDlpUpdaterProvider;
// The latest yt-dlp release tag, asked for once per run; none when unknown.
extern const FutureProvider<std::optional<std::string>> latestYtDlpTagProvider;
// True when the installed yt-dlp's version and the latest release tag are
// both known and equal; false while either is loading.
extern const Provider<bool> ytDlpUpToDateProvider;

}  // namespace tandrel
