/*
 * Downloads one link into a project's source folder and records the file as a media asset. The run
 * checks the disk space, waits for its turn on the folder, downloads, checks where the reported
 * file really lies and then adds a row, unless the project already has that file. The turns are
 * kept in a process-wide set guarded by one mutex, and a turn lasts until the run returns or
 * throws.
 */
#include "media/link_download_job.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "core/app_failure.h"
#include "core/job_progress.h"
#include "core/media_kind.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/transfer_progress.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/download_space.h"
#include "media/social_platform.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// One link download at a time per folder in this process: yt-dlp gives one
// video one file name, and two runs for it would share one ".part" file.
class FolderTurn {
 public:
  // Sleeps until the folder is free or cancel fires. The wait answers the predicate's last value,
  // so a cancel throws only if the folder is still busy. After a throw here the destructor does
  // not run, so the other run's entry stays in the set.
  FolderTurn(std::string folder, const CancelToken& cancel) : key_(std::move(folder)) {
    std::unique_lock lock(mutex());
    const bool entered =
        changed().wait(lock, cancel.whenCancelled(), [this] { return !busy().contains(key_); });
    if (!entered) throw CancelledFailure(currentTexts().cancelled());
    busy().insert(key_);
  }
  ~FolderTurn() {
    {
      std::lock_guard lock(mutex());
      busy().erase(key_);
    }
    // Waiters share one condition variable but may want different folders, so all are woken;
    // waking a single one could pick a run whose folder is still busy.
    changed().notify_all();
  }
  // A copy would erase the same key a second time and could free a folder that another run has
  // since taken.
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

 private:
  // Never destroyed: job threads may still wait here while the process
  // exits.
  static std::mutex& mutex() {
    static auto* instance = new std::mutex;
    return *instance;
  }
  static std::condition_variable_any& changed() {
    static auto* instance = new std::condition_variable_any;
    return *instance;
  }
  // Guarded by mutex().
  static std::set<std::string>& busy() {
    static auto* instance = new std::set<std::string>;
    return *instance;
  }

  std::string key_;
};

// The reported file with links resolved, when it is a regular file directly
// inside the folder; none otherwise.
std::optional<fs::path> fileDirectlyInside(const fs::path& file, const fs::path& folder) {
  // Both paths are made canonical before they are compared, so a link inside the folder that leads
  // elsewhere is refused. A file in "source" passes, one in "source/sub" does not, and a missing
  // file gives none.
  std::error_code error;
  const fs::path real = fs::canonical(file, error);
  if (error) return std::nullopt;
  const fs::path realFolder = fs::canonical(folder, error);
  if (error || real.parent_path() != realFolder) return std::nullopt;
  if (!fs::is_regular_file(real, error)) return std::nullopt;
  return real;
}

// The stored file may be gone by now, which weakly_canonical accepts where canonical would fail.
// The downloaded path must already be canonical for the comparison to hold.
bool samePath(const std::string& stored, const fs::path& downloaded) {
  std::error_code error;
  const fs::path real = fs::weakly_canonical(stored, error);
  return !error && real == downloaded;
}

}  // namespace

std::string linkDownloadJobTitle(const std::string& link, const std::string& title) {
  if (title != link) return title;
  const auto platform = platformOfUrl(link);
  const std::string name = platform == SocialPlatform::other
                               ? currentTexts().otherLinks()
                               : std::string(socialPlatformDisplayName(platform));
  return name + " • " + link;
}

std::optional<MediaAsset> runLinkDownload(const YtDlpDownloader& downloader,
                                          const ProjectRepository& projects,
                                          const FreeSpaceProbe& freeSpace,
                                          const LinkDownloadRequest& request,
                                          JobProgress& progress) {
  const ProjectFolders folders(request.project.rootPath);
  folders.ensure();
  const fs::path sourceFolder = folders.source();
  ensureDownloadSpace(freeSpace ? freeSpace(sourceFolder.string()) : std::nullopt);
  const CancelToken& cancel = progress.cancelToken();
  // The resolved path is the key, so two spellings of one folder share a turn. The turn also
  // covers the row lookup and insert below, so a second run for the same video finds the first
  // run's row.
  const FolderTurn turn(fs::weakly_canonical(sourceFolder).string(), cancel);
  progress.report(currentTexts().downloadStarting());

  const LinkDownloadResult result = downloader.download(
      request.link, cancel, request.cookieBrowser,
      [&progress](const YtDlpProgress& p) {
        std::optional<double> fraction;
        // Without a known total above zero there is no fraction to compute, and the status text is
        // reported alone.
        if (p.totalBytes && *p.totalBytes > 0) {
          fraction = TransferProgress{p.downloadedBytes, p.totalBytes}.fraction();
        }
        progress.report(transferStatusText(p.downloadedBytes, p.totalBytes, p.speed, p.secondsLeft),
                        fraction);
      },
      [&progress](const std::string& status) { progress.report(status); }, sourceFolder.string(),
      request.quality);

  const auto media = fileDirectlyInside(result.mediaPath, sourceFolder);
  if (!media) throw ProcessFailure(currentTexts().ytDlpOutputMissing(), result.mediaPath);
  const std::string mediaPath = media->string();

  for (const auto& asset : projects.listAssets(request.project.id).get()) {
    if (samePath(asset.localPath, *media)) {
      // The result path is set for a file already in the project too, so the job still leads to
      // it.
      progress.setResultPath(mediaPath);
      return std::nullopt;
    }
  }
  // A title equal to the link means that the title was not known, so one is taken from the file
  // name.
  const std::string title =
      request.title != request.link ? request.title : downloadedFileTitle(mediaPath);
  MediaAsset asset =
      projects.addAsset(mediaPath, request.project.id, request.link, "url", title).get();
  // The row holds one subtitle path, so the first file is recorded. The local copy is changed as
  // well, because the caller gets it without a new read.
  if (!result.subtitlePaths.empty()) {
    MediaAssetsCompanion values;
    values.set(&MediaAsset::subtitlePath, std::optional<std::string>(result.subtitlePaths.front()));
    projects.updateAsset(asset.id, values).get();
    asset.subtitlePath = result.subtitlePaths.front();
  }
  progress.setResultPath(mediaPath);
  return asset;
}

}  // namespace tandrel
