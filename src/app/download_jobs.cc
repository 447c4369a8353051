#include "app/download_jobs.h"

#include <memory>
#include <optional>

#include "app/container.h"
#include "app/download_providers.h"
#include "app/setup_providers.h"
#include "app/shell_providers.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"
#include "media/whisper_model_download.h"
#include "media/yt_dlp_updater.h"
#include "transcribe/whisper_model_facts.h"

namespace tandrel {
namespace {

constexpr const char* kModelOwner = "whisper-models";
constexpr const char* kYtDlpOwner = "ytdlp-update";

// True until the container discards its values; a job that finishes later
// must not touch it. Read and written on the main thread only.
const Provider<std::shared_ptr<bool>> downloadContainerAliveProvider{
    "downloadContainerAliveProvider", [](ProviderRef& ref) {
      auto alive = std::make_shared<bool>(true);
      ref.onDispose([alive] { *alive = false; });
      return alive;
    }};

std::optional<std::string> activeJobOf(const JobQueue& queue, const std::string& owner,
                                       const std::optional<std::string>& title) {
  for (const auto& job : queue.jobsOf(owner)) {
    if (isJobActive(job) && (!title || job.title == *title)) return job.id;
  }
  return std::nullopt;
}

// Runs then on the main thread, while the container lives. Thread-safe.
std::function<void()> onMainWhileAlive(Container& container, std::function<void(Container&)> then) {
  return
      [alive = container.read(downloadContainerAliveProvider), &container, then = std::move(then)] {
        postToMain([alive, &container, then] {
          if (*alive) then(container);
        });
      };
}

}  // namespace

std::string startModelDownload(Container& container, WhisperModel model,
                               std::function<void()> onDownloaded) {
  auto queue = container.read(jobQueueProvider);
  auto title =
      currentTexts().downloadTranscriptionModel(std::string(whisperModelFacts(model).label));
  if (auto active = activeJobOf(*queue, kModelOwner, title)) return *active;

  auto downloaded = onMainWhileAlive(container, [onDownloaded](Container& alive) {
    alive.refresh(whisperModelStoreProvider);
    if (onDownloaded) onDownloaded();
  });
  auto store = container.read(whisperModelStoreProvider);
  auto body = [store, model, downloaded](JobProgress& progress) {
    downloadWhisperModel(*store, model, progress.cancelToken(), reportTransferProgress(progress));
    downloaded();
  };
  return queue->enqueue(body, kModelOwner, JobKind::download, title).id;
}

std::string startYtDlpDownload(Container& container, bool refreshToolLocator) {
  auto queue = container.read(jobQueueProvider);
  if (auto active = activeJobOf(*queue, kYtDlpOwner, std::nullopt)) return *active;

  auto installed = onMainWhileAlive(container, [refreshToolLocator](Container& alive) {
    if (refreshToolLocator) alive.refresh(toolLocatorProvider);
    alive.refresh(toolVersionProvider(Tool::ytDlp));
  });
  auto updater = container.read(ytDlpUpdaterProvider);
  auto body = [updater, installed](JobProgress& progress) {
    downloadLatestYtDlp(*updater, progress.cancelToken(), [&progress](const TransferProgress& t) {
      if (auto fraction = t.fraction()) progress.report(std::nullopt, fraction);
    });
    installed();
  };
  return queue->enqueue(body, kYtDlpOwner, JobKind::download, currentTexts().updateYtDlp()).id;
}

}  // namespace tandrel
