/*
 * Derives what a source row displays from the transcript flag, the tick and the source's jobs. The
 * subtitle is chosen for every row; the block below it is filled just for a ticked source without
 * a transcript.
 */
#include "clipper/transcription_source_row_model.h"

#include "core/formatting.h"
#include "l10n/app_localizations.h"

namespace tandrel {

TranscriptionSourceRowModel transcriptionSourceRowModel(const MediaAsset& asset, bool hasTranscript,
                                                        bool selected,
                                                        const std::vector<Job>& assetJobs,
                                                        const AppLocalizations& texts) {
  TranscriptionSourceRowModel model;
  model.job = newestTranscription(assetJobs);
  // When this is true model.job holds a value, which the progress branch relies on.
  bool active = model.job && isJobActive(*model.job);
  auto duration = formatTimecode(asset.durationMs, false);
  // An existing transcript wins over a running job, so transcribing a source again still reads as
  // ready.
  model.subtitle = hasTranscript ? texts.sourceRowTranscriptReady(duration)
                   : active      ? texts.sourceRowTranscribing(duration)
                                 : texts.sourceRowNoTranscript(duration);
  if (!selected || hasTranscript) return model;
  if (active) {
    model.block = TranscriptionSourceRowModel::Block::progress;
    model.progressLine = texts.sourceTranscribing();
    if (model.job->progress)
      model.progressLine += " " + std::to_string(wholePercent(model.job->progress)) + "%";
    if (model.job->statusText && !model.job->statusText->empty()) {
      model.progressLine += " • " + *model.job->statusText;
    }
  } else {
    model.block = TranscriptionSourceRowModel::Block::startControl;
    // Only the newest job counts: a failure followed by a newer job is not reported.
    if (model.job && model.job->status == JobStatus::failed) model.startError = model.job->error;
  }
  return model;
}

}  // namespace tandrel
