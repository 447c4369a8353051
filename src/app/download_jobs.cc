/*
 * Queues the model and yt-dlp downloads so that a second request joins a job still under way. The
 * calling thread collects what a job needs from the container; the job body then works only with
 * those captured objects. When it ends, it posts back to the main thread, where the alive flag is
 * checked before the container is touched. Callbacks waiting for a model are kept by job id in a
 * map that is shared by all calls.
 */
#include "app/download_jobs.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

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
      // The closures share ownership of the flag, so it can still be read when the container
      // itself is gone.
      auto alive = std::make_shared<bool>(true);
      ref.onDispose([alive] { *alive = false; });
      return alive;
    }};

// What runs after each queued model download succeeds, by job id. Main
// thread only.
using ModelDownloadFollowUps = std::map<std::string, std::vector<std::function<void()>>>;
const Provider<std::shared_ptr<ModelDownloadFollowUps>> modelDownloadFollowUpsProvider{
    "modelDownloadFollowUpsProvider",
    [](ProviderRef&) { return std::make_shared<ModelDownloadFollowUps>(); }};

// Answers the first active job of the owner. All models share one owner, so the title tells them
// apart; without a title, whatever active job the owner has will do.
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
  auto followUps = container.read(modelDownloadFollowUpsProvider);
  auto title =
      currentTexts().downloadTranscriptionModel(std::string(whisperModelFacts(model).label));
  if (auto active = activeJobOf(*queue, kModelOwner, title)) {
    // A second transfer to the same file would clash: the caller waits for
    // the one under way.
    if (onDownloaded) (*followUps)[*active].push_back(std::move(onDownloaded));
    return *active;
  }

  // Runs (and forgets) the follow-ups of the job once it has ended.
  auto ended = [alive = container.read(downloadContainerAliveProvider), &container, followUps](
                   std::string jobId, bool succeeded) {
    postToMain([alive, &container, followUps, jobId = std::move(jobId), succeeded] {
      if (!*alive) return;
      // The list is taken out before it runs, because a follow-up may start another download and
      // change the map. For a job without follow-ups, [] makes an empty entry, which the erase
      // removes again.
      auto waiting = std::move((*followUps)[jobId]);
      followUps->erase(jobId);
      if (!succeeded) return;
      container.refresh(whisperModelStoreProvider);
      for (const auto& followUp : waiting) followUp();
    });
  };
  auto store = container.read(whisperModelStoreProvider);
  // The id is asked from progress because enqueue hands it out only after this body has been
  // built.
  auto body = [store, model, ended](JobProgress& progress) {
    try {
      downloadWhisperModel(*store, model, progress.cancelToken(), reportTransferProgress(progress));
    } catch (...) {
      ended(progress.jobId(), false);
      // Rethrown so that the queue still learns of the failure or cancellation after the
      // follow-ups are dropped.
      throw;
    }
    ended(progress.jobId(), true);
  };
  auto id = queue->enqueue(body, kModelOwner, JobKind::download, title).id;
  // Adding the follow-up after enqueue is early enough even for a job that ends at once: its
  // ending is posted to the main thread, which is still busy here.
  if (onDownloaded) (*followUps)[id].push_back(std::move(onDownloaded));
  return id;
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
      // Nothing is reported while the transfer has no known fraction.
      if (auto fraction = t.fraction()) progress.report(std::nullopt, fraction);
    });
    // A download that throws skips this, so the refreshes follow only a success.
    installed();
  };
  return queue->enqueue(body, kYtDlpOwner, JobKind::download, currentTexts().updateYtDlp()).id;
}

}  // namespace tandrel
