/*
 * Brings one Drive file into a project: it derives a fixed target path from the file, downloads
 * the content there unless it is already present, and adds a source row. The path ties the steps
 * together, since comparing it with the stored rows is how a repeated import is recognized. The
 * row check runs twice, before the download and again under a lock before the insert.
 */
#include "media/drive_import_job.h"

#include <mutex>
#include <system_error>

#include "core/file_names.h"
#include "core/job_progress.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/transfer_progress.h"
#include "media/download_space.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Whether a source of the project names the target (as stored or in its
// normal form).
bool driveTargetTaken(const ProjectRepository& projects, const std::string& projectId,
                      const fs::path& target) {
  // Normalizing is by text alone, so "source/./a.mp4" equals "source/a.mp4" without touching the
  // disk; symbolic links are not resolved.
  const auto wanted = target.lexically_normal();
  for (const auto& asset : projects.listAssets(projectId).get()) {
    if (fs::path(asset.localPath).lexically_normal() == wanted) return true;
  }
  return false;
}

}  // namespace

fs::path driveDownloadTarget(const fs::path& sourceFolder, const DriveFileEntry& file) {
  // With an id starting "1AbCdEfG" and the name "clip.mp4" this gives "1AbCdE_clip.mp4". The
  // result must stay the same for the same file, or a second import would not find the first.
  return sourceFolder / (file.id.substr(0, 6) + "_" + sanitizeFileName(file.name));
}

ResumableDownloader driveContentDownloader(const GoogleDriveClient& client) {
  const auto authorized = client.authorizedClient();
  // The lambda holds its own share of the authorized client, so the downloader can outlive the
  // GoogleDriveClient it was made from.
  return ResumableDownloader(authorized->http(), [authorized](const CancelToken& cancel) {
    return std::vector<std::pair<std::string, std::string>>{
        {"Authorization", "Bearer " + authorized->freshAccessToken(cancel)}};
  });
}

std::string driveContentUrl(const GoogleDriveClient& client, const std::string& fileId) {
  return client.url("files/" + fileId, {{"alt", "media"}, {"supportsAllDrives", "true"}});
}

std::string driveSourceTitle(const std::string& name) {
  const auto dot = name.rfind('.');
  // The last dot counts: "talk.final.mp4" becomes "talk.final". A leading dot is no extension, so
  // ".notes" stays whole and the title is not empty.
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::optional<MediaAsset> runDriveImport(const GoogleDriveClient& client,
                                         const ProjectRepository& projects,
                                         const FreeSpaceProbe& freeSpace, const Project& project,
                                         const DriveFileEntry& file, JobProgress& progress) {
  const ProjectFolders folders(project.rootPath);
  folders.ensure();
  // An empty probe gives an unknown amount, which passes the check.
  ensureDownloadSpace(freeSpace ? freeSpace(folders.source().string()) : std::nullopt);
  const fs::path target = driveDownloadTarget(folders.source(), file);
  std::error_code error;
  // Both a row and a file are needed to skip the transfer. A row whose file has gone is downloaded
  // again and then keeps its old row. The error_code overload answers false instead of throwing.
  const auto alreadyThere = [&] {
    return driveTargetTaken(projects, project.id, target) && fs::is_regular_file(target, error);
  };
  if (!alreadyThere()) {
    driveContentDownloader(client).download(
        driveContentUrl(client, file.id), target, progress.cancelToken(),
        [&progress](const TransferProgress& p) {
          progress.report(transferStatusText(p.done, p.total), p.fraction());
        });
  }
  progress.setResultPath(target.string());
  // A second import of the same file, also one that ran at the same time
  // (the downloader lets one transfer per target run), adds no second row.
  static std::mutex rowTurn;
  // Check and insert form one step under this lock, and get() waits for the insert before the lock
  // is released. Otherwise two jobs could both find no row and both add one.
  const std::lock_guard turn(rowTurn);
  if (driveTargetTaken(projects, project.id, target)) return std::nullopt;
  return projects
      .addAsset(target.string(), project.id, file.id, "drive", driveSourceTitle(file.name))
      .get();
}

}  // namespace tandrel
