#include "render/export_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/srt_writer.h"
#include "core/app_failure.h"
#include "core/db/row_records.h"
#include "core/desktop_notifications.h"
#include "core/export_repository.h"
#include "core/ffmpeg_service.h"
#include "core/file_names.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/logging.h"
#include "core/part_file.h"
#include "core/project_document.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/working_file_journal.h"
#include "l10n/current_texts.h"
#include "render/render_service.h"
#include "timeline/caption_cues.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"
#include "transcribe/transcript_store.h"

namespace tandrel {

namespace {

constexpr int64_t kCoverAtMs = 500;
constexpr int kCoverHeight = 1920;

// Where the cover is taken: always inside the reel, its middle when the
// reel is not longer than the usual time.
int64_t coverTimeMs(int64_t reelMs) { return reelMs > kCoverAtMs ? kCoverAtMs : reelMs / 2; }

void replaceAll(std::string& text, std::string_view token, std::string_view value) {
  size_t at = 0;
  while ((at = text.find(token, at)) != std::string::npos) {
    text.replace(at, token.size(), value);
    at += value.size();
  }
}

bool anyExportFileExists(const std::filesystem::path& folder, const std::string& base) {
  std::error_code error;
  for (const char* extension : kExportFileExtensions) {
    // A dangling link occupies the name as well.
    if (std::filesystem::symlink_status(folder / (base + extension), error).type() !=
        std::filesystem::file_type::not_found) {
      return true;
    }
  }
  return false;
}

// Writes a side file for the user: through a temporary name of its own, and
// never over a file already at the target.
void writeUserTextFile(const std::filesystem::path& target, const std::string& text) {
  const std::filesystem::path part = uniqueFilePath(downloadPartPath(target).string(), {});
  writeThroughPartFile(
      target, part,
      [&text](const std::filesystem::path& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
      },
      ExistingTarget::keep);
}

// The files of one export until its row is written. Each is in the
// working-file journal with the video as its owner (the video from before
// the render, the side files from when they are made), so the next
// start-up deletes them unless the video's row exists. Going out of scope
// without keepAll (a failure) deletes the files made so far.
class ExportFiles {
 public:
  ExportFiles() = default;
  ExportFiles(const ExportFiles&) = delete;
  ExportFiles& operator=(const ExportFiles&) = delete;
  ~ExportFiles() {
    if (kept_) return;
    for (const auto& file : made_) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  }

  // The video's name before the render writes it.
  void expect(const std::filesystem::path& video) { record(video, video); }
  // The video the render wrote (its name may have gained " (2)").
  void rendered(const std::filesystem::path& video) {
    record(video, video);
    made_.push_back(video);
  }
  // A file this export writes next: recorded before it is written, so a
  // run that ends between its rename and the row leaves it to the next
  // start-up. A file already at that name is not this export's (the write
  // refuses it) and is never recorded.
  void made(const std::filesystem::path& file, const std::filesystem::path& video) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) return;
    record(file, video);
    made_.push_back(file);
  }
  // The row is written: the files are the user's. Answers them in order.
  std::vector<std::filesystem::path> keepAll() {
    kept_ = true;
    entries_.clear();
    return made_;
  }

 private:
  void record(const std::filesystem::path& file, const std::filesystem::path& video) {
    if (std::find(recorded_.begin(), recorded_.end(), file) != recorded_.end()) return;
    recorded_.push_back(file);
    entries_.push_back(std::make_unique<WorkingFileJournal::Entry>(file, video));
  }

  std::vector<std::filesystem::path> recorded_;
  std::vector<std::filesystem::path> made_;
  std::vector<std::unique_ptr<WorkingFileJournal::Entry>> entries_;
  bool kept_ = false;
};

}  // namespace

std::string exportFileBaseName(const std::string& pattern, const std::tm& localTime,
                               const std::string& presetId, const std::string& projectName,
                               const std::string& reelTitle) {
  const std::string date =
      fmt::format("{}{:02}{:02}-{:02}{:02}", localTime.tm_year + 1900, localTime.tm_mon + 1,
                  localTime.tm_mday, localTime.tm_hour, localTime.tm_min);
  std::string name = pattern;
  replaceAll(name, "{project}", projectName);
  replaceAll(name, "{reel}", reelTitle);
  replaceAll(name, "{date}", date);
  replaceAll(name, "{preset}", presetId);
  std::erase(name, '#');
  return sanitizeFileName(name);
}

std::string buildPostCaptionText(const std::optional<std::string>& postCaption,
                                 const std::optional<std::string>& hashtags,
                                 const std::optional<std::string>& postTitle) {
  std::string text;
  for (const auto* part : {&postTitle, &postCaption, &hashtags}) {
    if (!*part || (*part)->empty()) continue;
    if (!text.empty()) text += "\n\n";
    text += **part;
  }
  return text;
}

std::string freeExportBaseName(const std::string& folder, const std::string& base) {
  std::string candidate = base;
  for (int n = 2; anyExportFileExists(folder, candidate); ++n) {
    candidate = fmt::format("{} ({})", base, n);
  }
  return candidate;
}

ExportService::ExportService(ExportServiceSetup setup) : setup_(std::move(setup)) {
  if (!setup_.now) setup_.now = [] { return std::chrono::system_clock::now(); };
}

std::shared_future<void> ExportService::enqueueExports(const std::vector<Reel>& reels,
                                                       const ExportRequest& request) {
  std::vector<std::shared_future<void>> jobs;
  for (const Reel& reel : reels) {
    auto body = [self = shared_from_this(), reel, request](JobProgress& progress) {
      self->exportReel(reel, request, progress);
    };
    jobs.push_back(setup_.jobQueue
                       ->enqueue(std::move(body), reel.id, JobKind::render,
                                 currentTexts().exportJobTitle(reel.title, request.preset.name))
                       .finished);
  }
  // The queue completes every job's future, also when it is disposed, so the
  // waiter always ends.
  auto all = std::make_shared<std::promise<void>>();
  std::shared_future<void> answer = all->get_future().share();
  std::thread([jobs = std::move(jobs), all] {
    for (const auto& job : jobs) job.wait();
    all->set_value();
  }).detach();
  return answer;
}

namespace {

// The export's steps after its video: side files, the row and the reel's
// mark, the upload and the notice.
void finishExport(const ExportService& service, const Reel& reel, const ReelRow& reelRow,
                  const Project& project, const ReelComposition& composition,
                  const ExportRequest& request, const std::filesystem::path& videoPath,
                  ExportFiles& files, JobProgress& progress) {
  const auto& texts = currentTexts();
  const ExportServiceSetup& setup = service.setup();
  const std::optional<std::string> video = videoPath.string();
  const std::filesystem::path sideBase = videoPath.parent_path() / videoPath.stem();
  progress.report(texts.stageMakingCompanionFiles());
  if (request.writeCover) {
    const std::filesystem::path cover = sideBase.string() + ".jpg";
    files.made(cover, videoPath);
    const int64_t reelMs =
        TimelineLayout::compute(reel, composition.withoutDisabledItems()).layerEndMs();
    setup.ffmpeg->extractFrame(*video, cover.string(), coverTimeMs(reelMs), kCoverHeight,
                               ExistingTarget::keep);
  }
  if (request.writeSubtitles) {
    if (auto srt = service.buildExportSrt(reel)) {
      const std::filesystem::path subtitles = sideBase.string() + ".srt";
      files.made(subtitles, videoPath);
      writeUserTextFile(subtitles, *srt);
    }
  }
  if (request.writePostText) {
    const std::string post =
        buildPostCaptionText(reelRow.postCaption, reelRow.hashtags, reelRow.postTitle);
    if (!post.empty()) {
      const std::filesystem::path postFile = sideBase.string() + ".caption.txt";
      files.made(postFile, videoPath);
      writeUserTextFile(postFile, post);
    }
  }

  const ExportRow row = setup.exports->insertExport(*video, request.preset.name, reel.id);
  const std::vector<std::filesystem::path> written = files.keepAll();
  setup.reels->markRendered(reel.id, *video).get();
  progress.setResultPath(*video);

  if (request.uploadToDrive) {
    const std::string folderId = setup.drive->ensureFolderPath({"Quorvel", project.name});
    std::optional<DriveUploadedFile> first;
    const double count = static_cast<double>(written.size());
    for (size_t i = 0; i < written.size(); ++i) {
      const std::string path = written[i].string();
      const double start = 0.7 + 0.3 * static_cast<double>(i) / count;
      progress.report(texts.uploadingFile(written[i].filename().string()), start);
      const DriveUploadedFile uploaded = setup.drive->uploadFile(
          path, folderId, setup.drive->mimeTypeOf(path), progress.cancelToken(),
          [&progress, i, count](const TransferProgress& transfer) {
            progress.report(
                std::nullopt,
                0.7 + 0.3 * (static_cast<double>(i) + transfer.fraction().value_or(0.0)) / count);
          });
      if (!first) first = uploaded;
    }
    setup.exports->updateExport(
        row.id, {.status = "uploaded", .driveFileId = first->id, .driveLink = first->webLink});
    if (request.deleteLocalAfterUpload || !request.saveLocally) {
      for (const auto& file : written) {
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error) {
          logger("ExportService")
              .warning("cannot delete " + file.string() + ": " + error.message());
        }
      }
      setup.exports->updateExport(row.id, {.clearLocalPath = true});
    }
  }

  progress.report(request.uploadToDrive ? texts.stageUploadedToDrive() : texts.done(), 1.0);
  if (setup.notifications) {
    setup.notifications->show(
        texts.exportDoneWithName(reel.title),
        request.uploadToDrive ? texts.exportSavedToDriveFolder(project.name) : *video);
  }
}

}  // namespace

void ExportService::exportReel(const Reel& reel, const ExportRequest& request,
                               JobProgress& progress) const {
  const auto& texts = currentTexts();
  if (request.uploadToDrive && !setup_.drive) {
    throw ValidationFailure(texts.driveSignInRequired());
  }
  const auto project = setup_.projects->findProject(reel.projectId).get();
  if (!project) return;
  const auto reelRow = setup_.reels->loadReelRow(reel.id).get();
  if (!reelRow) return;

  const std::time_t now = std::chrono::system_clock::to_time_t(setup_.now());
  std::tm local{};
  localtime_r(&now, &local);
  const std::filesystem::path folder = request.exportDir
                                           ? std::filesystem::path(*request.exportDir)
                                           : ProjectFolders(project->rootPath).renders();
  std::filesystem::create_directories(folder);
  const std::string base = freeExportBaseName(
      folder.string(),
      exportFileBaseName(request.namePattern, local, request.preset.id, project->name, reel.title));

  RenderOptions options = request.preset.renderOptions();
  options.outputDir = folder.string();
  options.fileName = base + ".mp4";
  // The export's files become the user's together, when its row is written:
  // until then each is in the working-file journal under the video, so a
  // run that ends before the row leaves none of them after the next
  // start-up, and a failure here deletes them.
  ExportFiles files;
  files.expect(folder / *options.fileName);
  const double renderShare = request.uploadToDrive ? 0.7 : 0.95;
  // Rendering the stored composition given here leaves the reel's "rendered"
  // mark to this export, which sets it with the row once every file is made.
  const ReelComposition composition =
      decodeReelComposition(setup_.reels->loadComposition(reel.id).get());
  // The job's pause signal suspends FFmpeg, as for every pausable render.
  const auto video = setup_.render->renderReel(
      reel, progress.cancelToken(),
      [&progress, renderShare](double fraction, const std::string& status) {
        progress.report(status, fraction * renderShare);
      },
      options, composition, progress.pauseSignal());
  if (!video) return;

  // The render may have added " (2)" when another render claimed the name.
  const std::filesystem::path videoPath(*video);
  files.rendered(videoPath);
  // From here a failure leaves nothing behind: the files made so far go
  // (ExportFiles), the reel keeps its mark, no row is written, and an error
  // of the file system reads as the export's own message, not its paths.
  try {
    finishExport(*this, reel, *reelRow, *project, composition, request, videoPath, files, progress);
  } catch (const AppFailure&) {
    throw;
  } catch (const std::exception& error) {
    throw FileSystemFailure(texts.exportCouldNotFinish(), error.what());
  }
}

std::optional<std::string> ExportService::buildExportSrt(const Reel& reel) const {
  const ReelComposition composition =
      decodeReelComposition(setup_.reels->loadComposition(reel.id).get()).withoutDisabledItems();
  TranscriptsByAsset transcripts;
  for (auto& [id, transcript] :
       loadTranscripts(*setup_.transcripts, distinctSegmentAssets(reel)).get()) {
    transcripts.emplace(id, std::make_shared<const Transcript>(std::move(transcript)));
  }
  if (transcripts.empty()) return std::nullopt;
  const auto cues = buildCaptionCues(TimelineLayout::compute(reel, composition),
                                     composition.captions, transcripts)
                        .first;
  const auto primary = primaryTrackCues(cues);
  if (primary.empty()) return std::nullopt;
  return writeSrt(primary);
}

namespace {

// The Drive uploader, or the sign-in refusal without one.
DriveExportUploader& backupDriveOf(const ExportServiceSetup& setup) {
  if (!setup.drive) throw ValidationFailure(currentTexts().googleSignInRequired());
  return *setup.drive;
}

}  // namespace

void ExportService::backupProjectToDrive(const std::string& projectId) const {
  auto& drive = backupDriveOf(setup_);
  const auto document = buildProjectDocument(setup_.projects->database(), projectId).get();
  const auto folder = drive.ensureFolderPath({"Quorvel", document.projectName()});
  (void)drive.putProjectFile(folder, document.toJsonText());
}

std::vector<DriveFileEntry> ExportService::listDriveBackups() const {
  return backupDriveOf(setup_).listProjectBackups();
}

ProjectDocument ExportService::restoreProjectFromDrive(const std::string& fileId,
                                                       const std::string& workFolder,
                                                       bool force) const {
  auto& drive = backupDriveOf(setup_);
  const auto document = parseProjectDocument(drive.downloadText(fileId));
  return restoreProjectDocument(document, setup_.projects->database(), workFolder, force);
}

}  // namespace tandrel
