/*
 * Turns local files, links and Drive entries into sources of a project and hands each new source
 * to an analysis job. Files linked in place are analysed straight away; copies, downloads and
 * Drive imports first run as a job of their own, which on success posts back to the main thread to
 * queue the analysis. Job bodies hold the shared context and a weak queue instead of the service,
 * so they can outlive it. The names of copies in flight are reserved when a copy is queued and
 * released once its future is ready.
 */
#include "media/media_import_service.h"

#include "media/analysis_job_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "core/app_failure.h"
#include "core/db/row_records.h"
#include "core/disk_space.h"
#include "core/file_names.h"
#include "core/formatting.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/part_file.h"
#include "core/part_file_writer.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/working_file_journal.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/download_space.h"
#include "media/drive_import_job.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

constexpr size_t kCopyChunkBytes = 1 << 20;
constexpr int kRenameAttempts = 10;
// Ten attempts leave nine pauses, so a rename that keeps failing gives up after about 1.8 s of
// waiting.
constexpr std::chrono::milliseconds kRenameRetryDelay{200};

// Closes a descriptor when it leaves scope.
struct OwnedFd {
  int fd = -1;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads errno, so it must be called right after the failing system call, before another call can
// overwrite it.
[[noreturn]] void throwCopyError(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Streams source into part, reporting each new whole percent as a fraction.
// A full disk fails with the low-space text.
void copyInChunks(const fs::path& source, const fs::path& part, int64_t length,
                  JobProgress& progress) {
  OwnedFd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) throwCopyError("cannot open", source);
  PartFileWriter out;
  out.open(part);
  std::vector<char> chunk(kCopyChunkBytes);
  int64_t copied = 0;
  int64_t lastPercent = -1;
  for (;;) {
    const ssize_t n = ::read(in.fd, chunk.data(), chunk.size());
    // A signal can interrupt the read before any byte arrives; that says nothing about the file,
    // so the read is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwCopyError("cannot read", source);
    if (n == 0) break;
    if (progress.cancelToken().isCancelled()) throw CancelledFailure(currentTexts().cancelled());
    out.write(std::string_view(chunk.data(), static_cast<size_t>(n)));
    copied += n;
    // Guards the division below against a zero length, which a file that was empty when measured
    // but has grown since would bring.
    if (length >= 1) {
      // In a 500 MiB file read in full chunks, chunks 1 to 4 give 0 and chunk 5 gives 1, so 500
      // chunks make 101 reports.
      const int64_t percent = copied * 100 / length;
      if (percent != lastPercent) {
        lastPercent = percent;
        progress.report(std::nullopt, static_cast<double>(copied) / static_cast<double>(length));
      }
    }
  }
  out.finish();
}

// Renames the finished copy into place, never over an existing file; a
// file-system error is tried again after a pause, nine times.
void moveCopyIntoPlace(const fs::path& part, const fs::path& destination) {
  for (int attempt = 1;; ++attempt) {
    try {
      moveIntoPlace(part, destination, ExistingTarget::keep);
      return;
    } catch (const fs::filesystem_error&) {
      if (attempt == kRenameAttempts) throw;
    }
    std::this_thread::sleep_for(kRenameRetryDelay);
  }
}

// Measures, checks the space, copies to a part file and renames, in that order, so a failure on
// the way leaves no half copy under the destination's name.
void copySource(const fs::path& source, const fs::path& destination,
                const FreeSpaceProbe& freeSpace, JobProgress& progress) {
  progress.report(currentTexts().stageCopyingFile());
  const auto length = static_cast<int64_t>(fs::file_size(source));
  // The downloads' rule, and room for the copy itself.
  const auto free = freeSpace(destination.parent_path().string());
  ensureDownloadSpace(free);
  // Free space that could not be told skips this check. With 2 GB free, a 3 GB file gets no
  // further than this.
  if (free && *free < length) {
    throw FileSystemFailure(currentTexts().diskSpaceLow(formatBytes(*free)),
                            "copy of " + std::to_string(length) + " bytes");
  }
  const auto part = downloadPartPath(destination);
  // Declared outside the try block so that it is still alive while the handler removes the part
  // file.
  const WorkingFileJournal::Entry entry(part);
  try {
    copyInChunks(source, part, length, progress);
    moveCopyIntoPlace(part, destination);
  } catch (...) {
    std::error_code ignored;
    // The error code overload reports instead of throwing, so a failed removal cannot replace the
    // error being passed on.
    fs::remove(part, ignored);
    throw;
  }
}

}  // namespace

std::shared_future<void> enqueueMediaAnalysis(
    const std::shared_ptr<const MediaAnalysisContext>& context, JobQueue& queue,
    const MediaAsset& asset, bool autoTranscribe) {
  const EnqueuedJob job = queue.enqueue(
      [context, asset, autoTranscribe](JobProgress& progress) {
        analyzeMediaAsset(*context, asset, autoTranscribe, progress);
      },
      asset.projectId, JobKind::analyze, currentTexts().analyzeJobTitle(asset.title));
  if (context->jobIndex) context->jobIndex->record(asset.id, job.id);
  return job.finished;
}

// An empty freeSpace falls back to freeDiskSpace. The context sits behind a shared pointer, so
// running jobs keep theirs when the service goes.
MediaImportService::MediaImportService(MediaAnalysisContext context, YtDlpDownloader linkDownloader,
                                       std::shared_ptr<JobQueue> queue, FreeSpaceProbe freeSpace)
    : context_(std::make_shared<const MediaAnalysisContext>(std::move(context))),
      linkDownloader_(std::move(linkDownloader)),
      queue_(std::move(queue)),
      freeSpace_(freeSpace ? std::move(freeSpace) : FreeSpaceProbe(freeDiskSpace)) {
  queueListener_ = queue_->addListener([this] { releaseFinishedCopies(); });
}

// The listener captures this, and the shared queue can outlive the service; left registered, it
// would call into a destroyed object.
MediaImportService::~MediaImportService() { queue_->removeListener(queueListener_); }

// Polls each copy's future with a zero wait, so it does not block the main thread. A reservation
// goes however the copy ended; the name then stays taken through the asset row, for as long as
// that row exists.
void MediaImportService::releaseFinishedCopies() {
  for (auto it = copiesInFlight_.begin(); it != copiesInFlight_.end();) {
    if (it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      reserved_.erase(it->first);
      it = copiesInFlight_.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_future<void> MediaImportService::analyzeAsset(const MediaAsset& asset,
                                                          bool autoTranscribe) {
  return enqueueMediaAnalysis(context_, *queue_, asset, autoTranscribe);
}

VideoLinkInfo MediaImportService::fetchLinkInfo(
    const std::string& link, const std::optional<std::string>& cookieBrowser) const {
  return linkDownloader_.fetchInfo(link, cookieBrowser);
}

std::shared_future<void> MediaImportService::importFromUrl(
    const Project& project, const std::string& link,
    const std::optional<std::string>& cookieBrowser, DownloadQuality quality,
    const std::string& title, bool transcribeAfterwards) {
  LinkDownloadRequest request{.project = project,
                              .link = link,
                              .cookieBrowser = cookieBrowser,
                              .quality = quality,
                              .title = title,
                              .transcribeAfterwards = transcribeAfterwards};
  // Like the copy job, the body holds what it needs itself and the queue
  // weakly: the service may be re-created while the download runs.
  std::weak_ptr<JobQueue> weakQueue = queue_;
  return queue_
      ->enqueue(
          [context = context_, weakQueue, downloader = linkDownloader_, freeSpace = freeSpace_,
           request](JobProgress& progress) {
            // No asset means there is nothing to analyse, and the job ends without a follow-up.
            const auto asset =
                runLinkDownload(downloader, *context->projects, freeSpace, request, progress);
            if (!asset) return;
            // Queueing belongs to the main thread, so the job only posts it. The future returned
            // covers the download alone; the analysis is a later job, dropped if the queue is gone
            // by then.
            postToMain(
                [context, weakQueue, row = *asset, transcribe = request.transcribeAfterwards] {
                  if (auto queue = weakQueue.lock())
                    (void)enqueueMediaAnalysis(context, *queue, row, transcribe);
                });
          },
          project.id, JobKind::download, linkDownloadJobTitle(link, title))
      .finished;
}

std::shared_future<void> MediaImportService::importFromDrive(
    const Project& project, std::shared_ptr<const GoogleDriveClient> client,
    const DriveFileEntry& file, bool autoTranscribe) {
  std::weak_ptr<JobQueue> weakQueue = queue_;
  return queue_
      ->enqueue(
          [context = context_, weakQueue, client = std::move(client), freeSpace = freeSpace_,
           project, file, autoTranscribe](JobProgress& progress) {
            const auto asset =
                runDriveImport(*client, *context->projects, freeSpace, project, file, progress);
            if (!asset) return;
            postToMain([context, weakQueue, row = *asset, autoTranscribe] {
              if (auto queue = weakQueue.lock())
                (void)enqueueMediaAnalysis(context, *queue, row, autoTranscribe);
            });
          },
          project.id, JobKind::download, file.name)
      .finished;
}

std::vector<MediaAsset> MediaImportService::importLocalFiles(const Project& project,
                                                             const std::vector<std::string>& paths,
                                                             bool copy, bool allowImages,
                                                             bool autoTranscribe) {
  const ProjectFolders folders(project.rootPath);
  folders.ensure();
  std::vector<MediaAsset> rows;
  // A name a row of the project holds is taken even when its file is not
  // there (a copy that was interrupted): two rows sharing one file would
  // lose it to the first delete.
  std::optional<std::set<std::string>> taken;
  for (const auto& path : paths) {
    if (!isMediaPath(path) && !(allowImages && isImagePath(path))) continue;
    const auto title = fs::path(path).stem().string();
    if (!copy) {
      // Waiting for the insert gives the analysis a stored row to work on.
      auto row = context_->projects->addAsset(path, project.id, path, "local", title, true).get();
      (void)analyzeAsset(row, autoTranscribe);
      rows.push_back(std::move(row));
      continue;
    }
    // Filled at the first copied file, so an import that only links never asks for the asset list.
    if (!taken) {
      taken.emplace(reserved_);
      for (const auto& asset : context_->projects->listAssets(project.id).get()) {
        taken->insert(asset.localPath);
        // The normal form counts too: a row stored as /p/source/./a.mp4 also blocks
        // /p/source/a.mp4.
        taken->insert(fs::path(asset.localPath).lexically_normal().string());
      }
    }
    // For /a/clip.mp4 and /b/clip.mp4 in one import, the second finds source/clip.mp4 in the set
    // although no file may be there yet, and gets another name.
    const auto destination =
        uniqueFilePath((folders.source() / fs::path(path).filename()).string(), *taken);
    taken->insert(destination);
    // The local set ends with this call; the reservation also holds against later imports while
    // the copy runs.
    reserved_.insert(destination);
    auto row =
        context_->projects->addAsset(destination, project.id, path, "local", title, false).get();
    // The body holds the shared context and the queue weakly: the service
    // may be re-created while the copy runs.
    std::weak_ptr<JobQueue> weakQueue = queue_;
    auto copied = queue_->enqueue(
        [context = context_, weakQueue, row, source = path, freeSpace = freeSpace_,
         autoTranscribe](JobProgress& progress) {
          // A failed or cancelled copy throws here, so its analysis is never queued.
          copySource(source, row.localPath, freeSpace, progress);
          postToMain([context, weakQueue, row, autoTranscribe] {
            if (auto queue = weakQueue.lock())
              (void)enqueueMediaAnalysis(context, *queue, row, autoTranscribe);
          });
        },
        project.id, JobKind::analyze, currentTexts().copyJobTitle(title));
    copiesInFlight_.emplace(destination, copied.finished);
    rows.push_back(std::move(row));
  }
  // Catches a copy that ended before its future was entered in the map above.
  releaseFinishedCopies();
  return rows;
}

}  // namespace tandrel
