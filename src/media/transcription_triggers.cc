/*
 * Queues transcriptions for media assets; requests from a screen first download a speech model
 * when the picked one is not installed. The entry points read the model and language settings and
 * hand them to the transcription service, whose jobs are followed through the queue.
 * ensureTranscribed also waits: its EnsureLoop enqueues one asset, listens to the queue until that
 * asset's future is ready, then posts the step to the next asset to the main loop. The listener
 * keeps the loop alive between notifications.
 */
#include "media/transcription_triggers.h"

#include <chrono>
#include <future>
#include <memory>
#include <stop_token>

#include "core/container.h"
#include "core/db/row_records.h"
#include "core/job_queue.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "media/download_jobs.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/transcription_service.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

struct ChosenModel {
  WhisperModel model;
  bool installed;
};

// The store's pick may itself be a model that is not installed, so its state is asked separately.
ChosenModel chooseModel(Container& container) {
  auto store = container.read(whisperModelStoreProvider);
  const auto preferred = container.read(settingsProvider).whisperModel;
  const auto model = store->pickInstalled(preferred);
  return {model, store->stateOf(model) == ModelState::installed};
}

std::string languageSetting(Container& container) {
  return container.read(settingsProvider).whisperLanguage;
}

// A wait of zero seconds only polls the state, so the main thread is not blocked.
bool isReady(const std::shared_future<void>& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The state of ensureTranscribed's loop over its assets. Main thread only.
struct EnsureLoop : std::enable_shared_from_this<EnsureLoop> {
  Container* container = nullptr;
  std::shared_ptr<const TranscriptionService> service;
  std::shared_ptr<JobQueue> queue;
  std::vector<MediaAsset> assets;
  std::string language;
  WhisperModel model = WhisperModel::base;
  ProgressNotifier* progress = nullptr;
  CancelToken cancel;
  std::function<void(Result<bool>)> done;

  std::size_t index = 0;
  std::shared_future<void> current;
  // 0 means no asset is being watched; queueChanged then returns at once.
  int listener = 0;
  std::unique_ptr<std::stop_callback<std::function<void()>>> onCancel;

  // The asset is passed in because the posted call may run after index has moved on, and it must
  // not hit the next asset's jobs.
  void cancelJobsOf(std::size_t asset) const {
    for (const auto& job : queue->jobsOf(assets[asset].id)) {
      if (isActiveTranscribeJob(job)) queue->cancel(job.id);
    }
  }

  // Starts the asset at index, or reports success past the last one, so an empty list succeeds at
  // once.
  void next() {
    if (index >= assets.size()) {
      done(Result<bool>::success(true));
      return;
    }
    auto self = shared_from_this();
    current = service->enqueue(assets[index], language, model);
    listener = queue->addListener([self] { self->queueChanged(); });
    // The stop callback runs on the cancelling thread, maybe inside a
    // notification of the queue: the jobs are cancelled from the main loop.
    const auto asset = index;
    onCancel = std::make_unique<std::stop_callback<std::function<void()>>>(
        cancel.whenCancelled(), std::function<void()>([self, asset] {
          postToMain([self, asset] { self->cancelJobsOf(asset); });
        }));
    // The future may be ready already, with no further notification to come, so the state is
    // checked once by hand.
    queueChanged();
  }

  void queueChanged() {
    if (listener == 0) return;
    for (const auto& job : queue->jobsOf(assets[index].id)) {
      if (isActiveTranscribeJob(job) && job.progress) {
        // The finished assets plus the running job's share: at index 1 of 4 with job progress 0.5
        // this is 1.5 / 4 = 0.375.
        progress->set((double(index) + *job.progress) / double(assets.size()));
        break;
      }
    }
    // Only readiness counts; the future's result is not read, so a failed job moves the loop on
    // like a finished one.
    if (!isReady(current)) return;
    // The watch ends before done or the next step, so a later notification cannot finish the same
    // asset twice.
    queue->removeListener(listener);
    listener = 0;
    onCancel.reset();
    if (cancel.isCancelled()) {
      done(Result<bool>::success(false));
      return;
    }
    ++index;
    // Later, not inside the queue's notification.
    postToMain([self = shared_from_this()] { self->next(); });
  }
};

}  // namespace

void autoTranscribeImported(Container& container, const MediaAsset& asset) {
  autoTranscribeWithInstalledModel(*container.read(whisperModelStoreProvider),
                                   container.read(settingsProvider),
                                   *container.read(transcriptionServiceProvider), asset);
}

void autoTranscribeWithInstalledModel(const WhisperModelStore& models, const AppSettings& settings,
                                      const TranscriptionService& service,
                                      const MediaAsset& asset) {
  const auto model = models.pickInstalled(settings.whisperModel);
  // Without an installed model nothing is queued and no message is shown.
  if (models.stateOf(model) != ModelState::installed) return;
  (void)service.enqueue(asset, settings.whisperLanguage, model);
}

void autoTranscribeAsset(const TranscriptionUiContext& context, Container& container,
                         const MediaAsset& asset) {
  if (!context.isMounted()) return;
  const auto chosen = chooseModel(container);
  // Read now, so a transcription that waits for a download keeps the language of the moment it was
  // requested.
  const auto language = languageSetting(container);
  auto service = container.read(transcriptionServiceProvider);
  if (chosen.installed) {
    (void)service->enqueue(asset, language, chosen.model);
    return;
  }
  const auto download = chosen.model == WhisperModel::base ? WhisperModel::small : chosen.model;
  // The callback holds copies of the asset and the language but only a reference to the container,
  // which must outlive the download. The screen's context is not captured, so the transcription
  // follows even when the screen is gone.
  startModelDownload(container, download, [&container, asset, language, download] {
    container.notifier(settingsProvider)
        ->settings()
        .setValue("whisper_model", std::string(modelIdOf(download)));
    (void)container.read(transcriptionServiceProvider)->enqueue(asset, language, download);
  });
}

void ensureTranscribed(const TranscriptionUiContext& context, Container& container,
                       std::vector<MediaAsset> assets, std::function<void(bool)> done) {
  if (!context.isMounted()) {
    done(false);
    return;
  }
  const auto chosen = chooseModel(container);
  if (!chosen.installed) {
    for (const auto& asset : assets) autoTranscribeAsset(context, container, asset);
    context.showMessage(currentTexts().autoZoomModelDownloading());
    done(false);
    return;
  }
  auto service = container.read(transcriptionServiceProvider);
  auto queue = container.read(jobQueueProvider);
  auto task = [&container, service, queue, assets = std::move(assets),
               language = languageSetting(container),
               model = chosen.model](ProgressNotifier& progress, const CancelToken& cancel,
                                     std::function<void(Result<bool>)> finished) {
    // This pointer ends with the task's call; from then on the queue listener and the stop
    // callback set in next() hold the loop.
    auto loop = std::make_shared<EnsureLoop>();
    loop->container = &container;
    loop->service = service;
    loop->queue = queue;
    loop->assets = assets;
    loop->language = language;
    loop->model = model;
    loop->progress = &progress;
    loop->cancel = cancel;
    loop->done = std::move(finished);
    loop->next();
  };
  context.runProgressDialog(currentTexts().autoZoomTranscribing(), std::move(task),
                            [done = std::move(done)](Result<std::optional<bool>> result) {
                              // A failure of the loop itself is shown by no
                              // transcript: the caller looks for them.
                              done(result.ok() && result.value().value_or(false));
                            });
}

void transcribeSelectedAssets(const TranscriptionUiContext& context, Container& container,
                              const std::vector<MediaAsset>& assets,
                              std::set<std::string>& assetsAwaitingCaptions) {
  if (!context.isMounted()) return;
  auto queue = container.read(jobQueueProvider);
  for (const auto& asset : assets) assetsAwaitingCaptions.insert(asset.id);
  for (const auto& asset : assets) {
    bool active = false;
    for (const auto& job : queue->jobsOf(asset.id)) active = active || isActiveTranscribeJob(job);
    if (!active) autoTranscribeAsset(context, container, asset);
  }
  // Counts the whole selection: with 3 assets, one of them already being transcribed, two are
  // started and the notice says 3.
  context.showMessage(currentTexts().captionTranscribingClips(int(assets.size())));
}

}  // namespace tandrel
