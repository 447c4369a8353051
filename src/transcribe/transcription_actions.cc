/*
 * Wraps the service's imports and its transcription job as actions. Building an action only
 * captures the service and copies of the arguments; the service is called when the action is run
 * with its `done` callback. That call is made directly, and just the waiting for its future is
 * passed to a background action.
 */
#include "transcribe/transcription_actions.h"

#include "core/db/row_records.h"
#include "transcribe/transcript.h"
#include "transcribe/transcription_service.h"

namespace tandrel {

AsyncAction importOwnSubtitlesAction(std::shared_ptr<const TranscriptionService> service,
                                     MediaAsset asset) {
  return [service = std::move(service),
          asset = std::move(asset)](std::function<void(Result<void>)> done) {
    // The service call belongs inside the lambda: made outside, the import would start while the
    // action is being built.
    waitForFuture(service->importSourceSubtitle(asset))(std::move(done));
  };
}

AsyncAction importSubtitleFileAction(std::shared_ptr<const TranscriptionService> service,
                                     MediaAsset asset, std::string path) {
  return [service = std::move(service), asset = std::move(asset),
          path = std::move(path)](std::function<void(Result<void>)> done) {
    // The captures are const in this lambda, so `path` is copied, not moved, and a second run
    // would still have it.
    waitForFuture(service->importSubtitleFile(asset, path))(std::move(done));
  };
}

AsyncAction startTranscriptionAction(std::shared_ptr<const TranscriptionService> service,
                                     MediaAsset asset, std::string language, WhisperModel model) {
  return [service = std::move(service), asset = std::move(asset), language = std::move(language),
          model](std::function<void(Result<void>)> done) {
    // Queued here and not in the background part, because the service's enqueue is for the main
    // thread only.
    const std::shared_future<void> job = service->enqueue(asset, language, model);
    backgroundAction([job] {
      try {
        // Waits for the end of the job and rethrows its error, which the handler drops so that the
        // action ends normally.
        job.get();
      } catch (...) {  // NOLINT(bugprone-empty-catch): the job list shows it
      }
    })(std::move(done));
  };
}

}  // namespace tandrel
