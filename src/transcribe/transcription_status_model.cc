/*
 * Picks what a source's transcription line shows from its asset, its jobs and the model download
 * jobs. The checks form a ladder in which the first match returns: no duration, active
 * transcription, running download, transcript or no audio, failed job, and last the missing
 * transcript. Their order decides which state wins when several hold, so moving a check changes
 * the result.
 */
#include "transcribe/transcription_status_model.h"

#include <cmath>

#include "l10n/app_localizations.h"
#include "transcribe/whisper_model_facts.h"

namespace tandrel {

namespace {

// Rounds to the nearest whole percent, so 0.456 gives "46"; no progress counts as 0.
std::string percentOf(std::optional<double> progress) {
  return std::to_string(static_cast<int>(std::lround(progress.value_or(0) * 100)));
}

}  // namespace

TranscriptionStatusModel transcriptionStatusOf(const TranscriptionStatusInput& input,
                                               const AppLocalizations& texts) {
  TranscriptionStatusModel out;
  if (input.asset.durationMs < 1) return out;
  std::optional<Job> job;
  // Jobs come newest first, so the first transcribe job found is the latest, and an older failure
  // behind it has no effect.
  for (const auto& candidate : input.assetJobs) {
    if (candidate.kind == JobKind::transcribe) {
      job = candidate;
      break;
    }
  }
  std::optional<Job> download;
  for (const auto& candidate : input.modelJobs) {
    if (candidate.status == JobStatus::running) {
      download = candidate;
      break;
    }
  }
  if (job && isJobActive(*job)) {
    out.state = TranscriptionStatusModel::State::progress;
    // A queued job leaves fraction empty, while a running job that has no progress yet sets it to
    // 0.
    if (job->status == JobStatus::queued) {
      out.text = texts.waitingToTranscribe();
    } else {
      out.text = texts.transcribingPercent(percentOf(job->progress));
      out.fraction = job->progress.value_or(0);
    }
    return out;
  }
  if (!input.hasTranscript && download) {
    out.state = TranscriptionStatusModel::State::progress;
    out.text = download->title + " · " + percentOf(download->progress) + "%";
    out.fraction = download->progress.value_or(0);
    return out;
  }
  if (input.hasTranscript || !input.asset.hasAudio) {
    // The transcript wins over missing audio: an asset with both conditions is shown as
    // transcribed.
    out.state = input.hasTranscript ? TranscriptionStatusModel::State::transcribed
                                    : TranscriptionStatusModel::State::noAudio;
    out.text = input.hasTranscript ? texts.transcribedStatus() : texts.sourceHasNoAudio();
    out.buttonLabel = texts.makeClips();
    out.buttonIcon = "content_cut";
    return out;
  }
  if (job && job->status == JobStatus::failed) {
    out.state = TranscriptionStatusModel::State::failed;
    out.text = texts.transcriptionFailed();
    out.buttonLabel = texts.retryTranscription();
    out.buttonIcon = "refresh";
    return out;
  }
  out.state = TranscriptionStatusModel::State::missing;
  out.text = texts.notTranscribed();
  if (input.modelInstalled) {
    out.buttonLabel = texts.transcribeNow();
    out.buttonIcon = "graphic_eq";
  } else {
    // A base preference downloads small.
    const WhisperModel toFetch =
        input.preferredModel == WhisperModel::base ? WhisperModel::small : input.preferredModel;
    out.buttonLabel =
        texts.downloadTranscriptionModel(std::string(whisperModelFacts(toFetch).label));
    out.buttonIcon = "download";
  }
  return out;
}

}  // namespace tandrel
