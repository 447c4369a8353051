#pragma once

#include <future>
#include <memory>
#include <string>

#include "controls/guarded_action.h"
#include "core/setting_enums.h"

// The ways to get a transcript, as actions for runWithErrorSnackBar: each
// starts only when run, so its own errors are the action's.

namespace tandrel {

class TranscriptionService;
struct MediaAsset;

// Waits on a worker for the future; its error is the action's.
template <class T>
AsyncAction waitForFuture(std::future<T> future) {
  auto shared = std::make_shared<std::future<T>>(std::move(future));
  return backgroundAction([shared] { shared->get(); });
}

AsyncAction importOwnSubtitlesAction(std::shared_ptr<const TranscriptionService> service,
                                     MediaAsset asset);
AsyncAction importSubtitleFileAction(std::shared_ptr<const TranscriptionService> service,
                                     MediaAsset asset, std::string path);
// Queues the transcription and ends with the job. A failed job is not the
// action's failure: it shows in the job list.
AsyncAction startTranscriptionAction(std::shared_ptr<const TranscriptionService> service,
                                     MediaAsset asset, std::string language, WhisperModel model);

}  // namespace tandrel
