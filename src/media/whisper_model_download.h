#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "core/setting_enums.h"
#include "core/transfer_progress.h"

namespace tandrel {

class WhisperModelStore;

// The model's download address: the repository + "/resolve/main/" + the
// model's file name.
std::string whisperModelUrl(const WhisperModelStore& store, WhisperModel model);

// "x-linked-etag" as the model host sends it -> 64 lower-case hex digits:
// double quotes and the first "W/" removed, trimmed; anything else is none.
std::optional<std::string> normalizeEtag(const std::optional<std::string>& header);

// The SHA-256 the model host announces for the model (a HEAD request, any
// status), or none. Throws NetworkFailure (the checksum-lookup text) when
// the host cannot be reached. Blocks.
std::optional<std::string> modelChecksumFromHost(const WhisperModelStore& store, WhisperModel model,
                                                 const CancelToken& cancel = {});

// Downloads the model into the store's user models folder, checked against
// the host's digest or else the model's own, resuming an earlier partial
// file; answers the file's path. Fails as ResumableDownloader::download
// does. Blocks.
std::filesystem::path downloadWhisperModel(const WhisperModelStore& store, WhisperModel model,
                                           const CancelToken& cancel,
                                           const TransferProgressCallback& onProgress);

}  // namespace tandrel
