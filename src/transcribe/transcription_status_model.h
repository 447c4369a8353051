#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/job.h"
#include "core/setting_enums.h"

namespace tandrel {

class AppLocalizations;

// What the transcription line of a source shows, decided without GTK.
struct TranscriptionStatusModel {
  enum class State { hidden, progress, transcribed, noAudio, failed, missing };
  State state = State::hidden;
  std::string text;
  // Progress bar value; none runs the bar without a value.
  std::optional<double> fraction;
  // Label and icon of the button; the cutting button for transcribed and
  // no-audio states, the transcribe button otherwise.
  std::string buttonLabel;
  std::string buttonIcon;
};

struct TranscriptionStatusInput {
  MediaAsset asset;
  bool hasTranscript = false;
  // Jobs owned by the asset's id, and by "whisper-models", newest first.
  std::vector<Job> assetJobs;
  std::vector<Job> modelJobs;
  WhisperModel preferredModel = WhisperModel::base;
  // Whether the model in use (the preferred one or the installed fallback)
  // is installed.
  bool modelInstalled = false;
};

TranscriptionStatusModel transcriptionStatusOf(const TranscriptionStatusInput& input,
                                               const AppLocalizations& texts);

}  // namespace tandrel
