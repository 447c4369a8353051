#include "media/download_jobs.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/container.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "media/download_providers.h"
#include "media/whisper_model_download.h"
#include "media/yt_dlp_updater.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

// True until the container discards its values; a job that finishes later
// must not touch it. Read and written on the main thread only.
const Provider<std::shared_ptr<bool>> downloadContainerAliveProvider{
    "downloadContainerAliveProvider", [](ProviderRef& ref) {
      auto alive = std::make_shared<bool>(true);
      ref.onDispose([alive] { *alive = false; });
      return alive;
    }};

// What follows a queued model download's success: whether the model becomes
// the setting, and what runs then. Main thread only.
struct ModelDownloadFollowUp {
  bool storeAsSetting = false;
  std::vector<std::function<void()>> waiting;
};
// By job id.
using ModelDownloadFollowUps = std::map<std::string, ModelDownloadFollowUp>;
const Provider<std::shared_ptr<ModelDownloadFollowUps>> modelDownloadFollowUpsProvider{
    "modelDownloadFollowUpsProvider",
    [](ProviderRef&) { return std::make_shared<ModelDownloadFollowUps>(); }};

// Runs then on the main thread, while the container lives. Thread-safe.
std::function<void()> onMainWhileAlive(Container& container, std::function<void(Container&)> then) {
  return
      [alive = container.read(downloadContainerAliveProvider), &container, then = std::move(then)] {
        postToMain([alive, &container, then] {
          if (*alive) then(container);
        });
      };
}

// The body of a model job: the download with the job's cancel token and
// progress; ended(job id, succeeded) follows either way, and a failure or
// cancellation is then rethrown for the queue to record.
void runModelInstallJob(JobProgress& progress, const WhisperModelStore& store, WhisperModel model,
                        const std::function<void(std::string, bool)>& ended) {
  try {
    downloadWhisperModel(store, model, progress.cancelToken(), reportTransferProgress(progress));
  } catch (...) {
    ended(progress.jobId(), false);
    throw;
  }
  ended(progress.jobId(), true);
}

// The body of the yt-dlp job: the newest release with fraction-only
// progress; installed runs only after a success.
void runYtDlpInstallJob(JobProgress& progress, const YtDlpUpdater& updater,
                        const std::function<void()>& installed) {
  downloadLatestYtDlp(updater, progress.cancelToken(), [&progress](const TransferProgress& t) {
    if (auto fraction = t.fraction()) progress.report(std::nullopt, fraction);
  });
  installed();
}

}  // namespace

std::string modelDownloadTitle(WhisperModel model) {
  return currentTexts().downloadTranscriptionModel(std::string(whisperModelFacts(model).label));
}

std::optional<Job> activeJobOf(const JobQueue& queue, const std::string& owner,
                               const std::optional<std::string>& title) {
  for (const auto& job : queue.jobsOf(owner)) {
    if (isJobActive(job) && (!title || job.title == *title)) return job;
  }
  return std::nullopt;
}

std::string startModelDownload(Container& container, WhisperModel model,
                               std::function<void()> onDownloaded, bool storeAsSetting) {
  auto queue = container.read(jobQueueProvider);
  auto followUps = container.read(modelDownloadFollowUpsProvider);
  auto title = modelDownloadTitle(model);
  if (auto active = activeJobOf(*queue, kModelDownloadOwner, title)) {
    // A second transfer to the same file would clash: the caller waits for
    // the one under way. A caller that does not store the model leaves the
    // store step of the one that does.
    auto& followUp = (*followUps)[active->id];
    followUp.storeAsSetting = followUp.storeAsSetting || storeAsSetting;
    if (onDownloaded) followUp.waiting.push_back(std::move(onDownloaded));
    return active->id;
  }

  // Runs (and forgets) the follow-ups of the job once it has ended. After a
  // success the store is read again and, when asked for, the model becomes
  // the setting.
  auto ended = [alive = container.read(downloadContainerAliveProvider), &container, followUps,
                model](std::string jobId, bool succeeded) {
    postToMain([alive, &container, followUps, model, jobId = std::move(jobId), succeeded] {
      if (!*alive) return;
      auto followUp = std::move((*followUps)[jobId]);
      followUps->erase(jobId);
      if (!succeeded) return;
      container.refresh(whisperModelStoreProvider);
      if (followUp.storeAsSetting) {
        container.notifier(settingsProvider)
            ->settings()
            .setValue("whisper_model", std::string(modelIdOf(model)));
      }
      for (const auto& then : followUp.waiting) then();
    });
  };
  auto store = container.read(whisperModelStoreProvider);
  auto body = [store, model, ended](JobProgress& progress) {
    runModelInstallJob(progress, *store, model, ended);
  };
  auto id = queue->enqueue(body, kModelDownloadOwner, JobKind::download, title).id;
  auto& followUp = (*followUps)[id];
  followUp.storeAsSetting = storeAsSetting;
  if (onDownloaded) followUp.waiting.push_back(std::move(onDownloaded));
  return id;
}

std::string startYtDlpDownload(Container& container, bool refreshToolLocator) {
  auto queue = container.read(jobQueueProvider);
  if (auto active = activeJobOf(*queue, kYtDlpUpdateOwner)) return active->id;

  auto installed = onMainWhileAlive(container, [refreshToolLocator](Container& alive) {
    if (refreshToolLocator) alive.refresh(toolLocatorProvider);
    alive.refresh(toolVersionProvider(Tool::ytDlp));
  });
  auto updater = container.read(ytDlpUpdaterProvider);
  auto body = [updater, installed](JobProgress& progress) {
    runYtDlpInstallJob(progress, *updater, installed);
  };
  return queue->enqueue(body, kYtDlpUpdateOwner, JobKind::download, currentTexts().updateYtDlp())
      .id;
}

}  // namespace tandrel
