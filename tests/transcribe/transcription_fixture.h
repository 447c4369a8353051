#pragma once

#include <memory>

#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/transcript_repository.h"
#include "db_test_support.h"
#include "support/test_support.h"
#include "transcribe/transcription_service.h"
#include "transcribe/whisper_model_store.h"
#include "transcribe/whisper_service.h"

namespace tandrel::testing {

// One project with a 2-second tone asset ("a1"), real ffmpeg, the fake
// whisper-cli, a user models folder and a job queue.
struct TranscriptionFixture {
  TranscriptionFixture();

  // Writes a complete model file into the user models folder.
  void installModel(WhisperModel model) const;
  TranscriptionService service() const;
  // The files left in the project's cache folder.
  std::vector<std::string> cacheFiles() const;

  TempDir dir;
  TestDatabase database;
  Project project;
  MediaAsset asset;
  ScopedEnv whisperLog;
  std::shared_ptr<ProjectRepository> projects;
  std::shared_ptr<TranscriptRepository> transcripts;
  std::shared_ptr<WhisperModelStore> models;
  std::shared_ptr<FfmpegService> ffmpeg;
  std::shared_ptr<WhisperService> whisper;
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
};

}  // namespace tandrel::testing
