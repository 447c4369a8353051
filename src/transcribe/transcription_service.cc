/*
 * Produces stored transcripts, either by a speech recognition job or by importing a subtitle file,
 * and writes transcripts out as files. Transcription goes through the job queue, whose worker
 * calls transcribeAsset; imports and exports each run in their own std::async task. In each path
 * the transcript is complete before it is saved, so an earlier failure leaves the stored one
 * alone. Work that runs elsewhere holds copies of what it needs instead of pointing back to the
 * service.
 */
#include "transcribe/transcription_service.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/app_failure.h"
#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/part_file.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/transcript_repository.h"
#include "l10n/current_texts.h"
#include "transcribe/subtitle_import.h"
#include "transcribe/transcript_store.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"
#include "transcribe/whisper_service.h"
#include "transcribe/working_file.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

Transcript importAndStore(const TranscriptRepository& repository, const std::string& assetId,
                          const std::string& path, TranscriptSource source) {
  // Parsing comes before saving, so a file that cannot be read or parsed does not replace the
  // asset's present transcript.
  auto transcript = parseSubtitleFile(readUtf8TextFile(path), path, source);
  // get() waits for the store and rethrows its error; without it the transcript could be returned
  // although saving it had failed.
  saveTranscript(repository, assetId, transcript).get();
  return transcript;
}

}  // namespace

TranscriptionService::TranscriptionService(std::shared_ptr<const ProjectRepository> projects,
                                           std::shared_ptr<const TranscriptRepository> transcripts,
                                           std::shared_ptr<const FfmpegService> ffmpeg,
                                           std::shared_ptr<const WhisperService> whisper,
                                           std::shared_ptr<const WhisperModelStore> models,
                                           std::shared_ptr<JobQueue> queue,
                                           ProcessPriority priority)
    : projects_(std::move(projects)),
      transcripts_(std::move(transcripts)),
      ffmpeg_(std::move(ffmpeg)),
      whisper_(std::move(whisper)),
      models_(std::move(models)),
      queue_(std::move(queue)),
      priority_(priority) {}

std::shared_future<void> TranscriptionService::enqueue(const MediaAsset& asset,
                                                       const std::string& language,
                                                       WhisperModel model) const {
  // Made while queuing, so the title keeps the language the program had at that moment.
  const auto title =
      currentTexts().transcribeJobTitle(asset.title, std::string(whisperModelFacts(model).label));
  // The body holds the service's parts, not the service: a provider may
  // re-create the service while the job runs. Not the queue: the queue
  // keeps finished jobs' bodies.
  auto parts = *this;
  // With the pointer left in, the queue would own a body that owns the queue, and neither could be
  // freed while the body is kept.
  parts.queue_.reset();
  // Asset, language and model are copied because the caller's references may be gone when the job
  // starts. The inner lambda may hold `progress` by reference, since transcribeAsset returns only
  // after its last report.
  auto body = [service = std::move(parts), asset, language, model](JobProgress& progress) {
    service.transcribeAsset(asset, language, model, progress.jobId(), progress.cancelToken(),
                            [&progress](std::optional<std::string> status, double fraction) {
                              progress.report(std::move(status), fraction);
                            });
  };
  return queue_->enqueue(std::move(body), asset.id, JobKind::transcribe, title).finished;
}

void TranscriptionService::transcribeAsset(const MediaAsset& asset, const std::string& language,
                                           WhisperModel model, const std::string& jobId,
                                           const CancelToken& cancelToken,
                                           const Report& report) const {
  const auto& texts = currentTexts();
  // Looked up first, so a missing model fails the job before the project is read or any audio is
  // extracted.
  const auto modelFile = models_->findModelFile(model);
  if (!modelFile) {
    throw ValidationFailure(texts.modelNotInstalled(std::string(whisperModelFacts(model).label)));
  }
  const auto project = projects_->findProject(asset.projectId).get();
  // A plain return, so the job ends without an error.
  if (!project) return;
  const auto cache = ProjectFolders(project->rootPath).cache();
  fs::create_directories(cache);
  // Declared before the extraction and alive to the end of the function: the file has to outlast
  // the recognition that reads it, and a throw from any later step still passes through this
  // object's destructor.
  const WorkingFile wav(cache / (asset.id + "_" + jobId + "_16k.wav"));

  // The status text is sent once per stage; the progress callbacks below send none, which keeps
  // this text in place.
  report(texts.stagePreparingAudio(), 0.0);
  // Extraction fills the first tenth of the bar: half of the audio done reports 0.5 * 0.1 = 0.05.
  ffmpeg_->extractSpeechAudio(asset.localPath, wav.path().string(), cancelToken, asset.durationMs,
                              [&report](double f) { report(std::nullopt, f * 0.1); });
  report(texts.stageRecognizingSpeech(), 0.1);
  // Recognition fills the other nine tenths: 50 percent reports 0.1 + 0.45 = 0.55, and 100 percent
  // reports 1.0.
  const auto transcript = whisper_->transcribe(
      cancelToken, language, model, *modelFile,
      [&report](int percent) { report(std::nullopt, 0.1 + 0.9 * percent / 100.0); }, priority_,
      wav.path());
  // Thrown ahead of the save, so a run that recognizes nothing does not overwrite an existing
  // transcript.
  if (transcript.segments.empty()) throw ValidationFailure(texts.noSpeechDetected());
  saveTranscript(*transcripts_, asset.id, transcript).get();
}

std::future<Transcript> TranscriptionService::importSourceSubtitle(const MediaAsset& asset) const {
  // Captures the repository and a copy of the asset, not `this`, so the service may be replaced
  // during the import. A future from std::async waits in its destructor: a caller that drops it
  // blocks until the import has ended.
  return std::async(std::launch::async, [transcripts = transcripts_, asset] {
    std::error_code ignored;
    // With the error_code overload, a path that cannot be examined counts as having no subtitle
    // file instead of throwing filesystem_error.
    if (!asset.subtitlePath || !fs::is_regular_file(*asset.subtitlePath, ignored)) {
      throw ValidationFailure(currentTexts().noBuiltInSubtitles());
    }
    return importAndStore(*transcripts, asset.id, *asset.subtitlePath,
                          TranscriptSource::sourceSubtitle);
  });
}

std::future<Transcript> TranscriptionService::importSubtitleFile(const MediaAsset& asset,
                                                                 std::string path) const {
  // Takes only the asset's id, as the path comes from the caller and not from the asset.
  return std::async(
      std::launch::async, [transcripts = transcripts_, assetId = asset.id, path = std::move(path)] {
        return importAndStore(*transcripts, assetId, path, TranscriptSource::imported);
      });
}

std::future<void> TranscriptionService::exportTranscript(Transcript transcript,
                                                         TranscriptFormat format,
                                                         std::string path) const {
  // The task owns its transcript, so edits made after the call do not reach the file being
  // written.
  return std::async(std::launch::async, [transcript = std::move(transcript), format,
                                         target = fs::path(std::move(path))] {
    // Rendered before the part file is opened, so a failure here touches nothing on disk.
    const auto text = transcriptExportText(transcript, format);
    writeThroughPartFile(target, downloadPartPath(target), [&text](const fs::path& part) {
      // Binary mode keeps line feeds as they are on platforms that would translate them; trunc
      // drops whatever an earlier attempt left under the part name.
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      if (!out) {
        throw fs::filesystem_error("cannot create", part,
                                   std::error_code(errno, std::generic_category()));
      }
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      // Closed before the check because buffered data may reach the disk only now: a full disk can
      // show up here and not at write(). The throw leaves the callback, so the failure reaches
      // writeThroughPartFile.
      out.close();
      if (!out) {
        throw fs::filesystem_error("cannot write", part, std::make_error_code(std::errc::io_error));
      }
    });
  });
}

}  // namespace tandrel
