#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "core/process_priority.h"
#include "core/setting_enums.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_export.h"

namespace tandrel {

class FfmpegService;
class JobQueue;
class ProjectRepository;
class TranscriptRepository;
class WhisperModelStore;
class WhisperService;
struct MediaAsset;

// Turns media assets into stored transcripts through transcription jobs
// (kind transcribe, owned by the asset's id). Main thread only, except
// transcribeAsset, which is the job's work on its worker thread.
class TranscriptionService {
 public:
  // A job's status text (none keeps the previous one) and fraction 0..1.
  using Report = std::function<void(std::optional<std::string> statusText, double fraction)>;

  TranscriptionService(std::shared_ptr<const ProjectRepository> projects,
                       std::shared_ptr<const TranscriptRepository> transcripts,
                       std::shared_ptr<const FfmpegService> ffmpeg,
                       std::shared_ptr<const WhisperService> whisper,
                       std::shared_ptr<const WhisperModelStore> models,
                       std::shared_ptr<JobQueue> queue, ProcessPriority priority);

  // Queues one transcription job; the future is ready once it has ended,
  // whether done, failed or cancelled.
  std::shared_future<void> enqueue(const MediaAsset& asset, const std::string& language,
                                   WhisperModel model) const;

  // The job's work: the audio (fractions 0..0.1), then recognition (0.1..1),
  // then the stored transcript. The working WAV, named after the asset and
  // the job (two instances of the program may share a project's cache),
  // is deleted whatever happens. An asset whose project is gone ends with
  // nothing done. Throws ValidationFailure (model missing, no speech) and
  // the failures of FFmpeg and whisper-cli; blocks.
  void transcribeAsset(const MediaAsset& asset, const std::string& language, WhisperModel model,
                       const std::string& jobId, const CancelToken& cancelToken,
                       const Report& report) const;

  // The asset's own subtitle file (source sourceSubtitle, no language) as
  // its stored transcript. Reads and stores on a worker thread. Fails with
  // ValidationFailure when the asset has no subtitle file any more or the
  // file has no usable cue (the previous transcript stays), and with the
  // read or store error.
  std::future<Transcript> importSourceSubtitle(const MediaAsset& asset) const;
  // A picked SRT or WebVTT file (source imported) as the asset's stored
  // transcript; failures as importSourceSubtitle.
  std::future<Transcript> importSubtitleFile(const MediaAsset& asset, std::string path) const;
  // Writes transcriptExportText as UTF-8 to the path through a temporary
  // name beside it, renamed over the path on success: a failed write
  // leaves a file already there as it was. Fails with filesystem_error.
  std::future<void> exportTranscript(Transcript transcript, TranscriptFormat format,
                                     std::string path) const;

  const std::shared_ptr<JobQueue>& queue() const { return queue_; }

 private:
  std::shared_ptr<const ProjectRepository> projects_;
  std::shared_ptr<const TranscriptRepository> transcripts_;
  std::shared_ptr<const FfmpegService> ffmpeg_;
  std::shared_ptr<const WhisperService> whisper_;
  std::shared_ptr<const WhisperModelStore> models_;
  std::shared_ptr<JobQueue> queue_;
  ProcessPriority priority_;
};

}  // namespace tandrel
