#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/job.h"

namespace tandrel {

class AppLocalizations;

// What a source row of the AI clipping page shows under its title: the
// transcript state, and while the source is ticked without a transcript
// either the running transcription's progress or the way to start one.
struct TranscriptionSourceRowModel {
  std::string subtitle;
  // The source's newest transcription job.
  std::optional<Job> job;
  enum class Block { none, progress, startControl };
  Block block = Block::none;
  // With Block::progress: the line under the bar.
  std::string progressLine;
  // With Block::startControl: the failed job's error.
  std::optional<std::string> startError;
};

// assetJobs: the source's jobs, newest first.
TranscriptionSourceRowModel transcriptionSourceRowModel(const MediaAsset& asset, bool hasTranscript,
                                                        bool selected,
                                                        const std::vector<Job>& assetJobs,
                                                        const AppLocalizations& texts);

}  // namespace tandrel
