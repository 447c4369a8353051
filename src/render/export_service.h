#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/drive_file_entry.h"
#include "core/transfer_progress.h"
#include "render/export_preset.h"

namespace tandrel {

class DesktopNotifications;
class ExportRepository;
class FfmpegService;
class JobProgress;
class JobQueue;
class ProjectDocument;
class ProjectRepository;
class ReelRepository;
class RenderService;
class TranscriptRepository;
struct Reel;

// What the export dialog asks of one export.
struct ExportRequest {
  ExportPreset preset{};
  bool saveLocally = true;
  // None: the project's "renders" folder.
  std::optional<std::string> exportDir{};
  bool uploadToDrive = false;
  // Only ever true together with uploadToDrive.
  bool deleteLocalAfterUpload = false;
  bool writeCover = true;
  bool writeSubtitles = true;
  bool writePostText = true;
  // Never empty.
  std::string namePattern = "{reel}_{date}";

  bool operator==(const ExportRequest&) const = default;
};

// A file stored on Google Drive.
struct DriveUploadedFile {
  std::string id;
  std::optional<std::string> webLink{};
};

// The Drive operations an export uses. Calls block their (job) thread.
class DriveExportUploader {
 public:
  virtual ~DriveExportUploader() = default;
  // The id of the folder at that path of names from the Drive's root, made
  // where missing.
  virtual std::string ensureFolderPath(const std::vector<std::string>& names) = 0;
  // Uploads the file into the folder, reporting after each confirmed chunk
  // and at the end. Throws CancelledFailure when cancelled.
  virtual DriveUploadedFile uploadFile(const std::string& path, const std::string& folderId,
                                       const std::string& mimeType,
                                       const std::optional<CancelToken>& cancel,
                                       const TransferProgressCallback& onProgress) = 0;
  // The MIME type the upload declares for a file, by its extension.
  virtual std::string mimeTypeOf(const std::string& path) const = 0;

  // The project backups: "project.json" in a project's folder, created or
  // given the text as its new content; its Drive id.
  virtual std::string putProjectFile(const std::string& folderId, const std::string& text) = 0;
  // Every backup the account shows, newest first.
  virtual std::vector<DriveFileEntry> listProjectBackups() = 0;
  // A backup's content (UTF-8 text).
  virtual std::string downloadText(const std::string& fileId) = 0;
};

// What an ExportService is built from.
struct ExportServiceSetup {
  std::shared_ptr<const ProjectRepository> projects{};
  std::shared_ptr<const ReelRepository> reels{};
  std::shared_ptr<const TranscriptRepository> transcripts{};
  std::shared_ptr<const ExportRepository> exports{};
  std::shared_ptr<RenderService> render{};
  std::shared_ptr<const FfmpegService> ffmpeg{};
  std::shared_ptr<JobQueue> jobQueue{};
  std::shared_ptr<const DesktopNotifications> notifications{};
  // None while no Google account is signed in.
  std::shared_ptr<DriveExportUploader> drive{};
  std::function<std::chrono::system_clock::time_point()> now{};
};

// Exports reels: renders each with a preset into a folder, writes the side
// files a post needs (cover, subtitles, post text), records the export and
// may upload everything to Google Drive. Made with std::make_shared: the
// queued jobs keep the service alive.
class ExportService : public std::enable_shared_from_this<ExportService> {
 public:
  explicit ExportService(ExportServiceSetup setup);

  // One render job per reel, owned by the reel's id. Main thread. The answer
  // is ready once every one of them has ended.
  std::shared_future<void> enqueueExports(const std::vector<Reel>& reels,
                                          const ExportRequest& request);

  // The export job of one reel; blocks its job thread. Throws
  // ValidationFailure (upload without Drive, and the render's refusals),
  // CancelledFailure, ProcessFailure and FileSystemFailure. The reel is
  // marked rendered only with the export's row, once every file is made.
  void exportReel(const Reel& reel, const ExportRequest& request, JobProgress& progress) const;

  // SRT text of the reel's main caption track; none when its sources have no
  // transcripts or it gives no cues.
  std::optional<std::string> buildExportSrt(const Reel& reel) const;

  // Backs the project's document up to Drive as "project.json" in the
  // folder "Quorvel"/<project name>, replacing an earlier backup there.
  // Throws ValidationFailure with the sign-in text while no account is
  // signed in, and the document's and Drive's failures. Blocks (worker).
  void backupProjectToDrive(const std::string& projectId) const;
  // The backups on Drive, newest first. Throws as backupProjectToDrive.
  std::vector<DriveFileEntry> listDriveBackups() const;
  // Restores the project of a backup (see restoreProjectDocument): refuses
  // with ProjectNewerThanBackupFailure over a newer local project unless
  // forced. Throws as backupProjectToDrive, and what the download and the
  // document give. Blocks (worker).
  ProjectDocument restoreProjectFromDrive(const std::string& fileId, const std::string& workFolder,
                                          bool force = false) const;

  const ExportServiceSetup& setup() const { return setup_; }

 private:
  ExportServiceSetup setup_;
};

// The file base name of an export: the pattern with "{project}",
// "{reel}", "{date}" (YYYYMMDD-HHMM of the local time) and "{preset}"
// replaced in this order, every "#" removed, made safe for a file name.
std::string exportFileBaseName(const std::string& pattern, const std::tm& localTime,
                               const std::string& presetId, const std::string& projectName,
                               const std::string& reelTitle);

// Post title, post caption and hashtags, the missing or empty ones skipped,
// joined by a blank line.
std::string buildPostCaptionText(const std::optional<std::string>& postCaption,
                                 const std::optional<std::string>& hashtags,
                                 const std::optional<std::string>& postTitle);

// The extensions of an export's files, the video first.
inline constexpr const char* kExportFileExtensions[] = {".mp4", ".jpg", ".srt", ".caption.txt"};

// base, else "base (2)", "base (3)", ...: the first for which no file of any
// export extension exists in the folder.
std::string freeExportBaseName(const std::string& folder, const std::string& base);

}  // namespace tandrel
