#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/transcript_repository.h"
#include "db_test_support.h"
#include "media/media_import_service.h"
#include "support/test_support.h"

namespace tandrel::testing {

// A project ("p1") in a temporary folder, its repositories, a job queue and
// an import service over the given ffmpeg and encoders.
struct MediaImportFixture {
  explicit MediaImportFixture(ToolLocator locator = defaultLocator(),
                              std::vector<VideoEncoder> encoders = {VideoEncoder::x264},
                              FreeSpaceProbe freeSpace = {});

  static ToolLocator defaultLocator();

  // The row as stored now.
  MediaAsset row(const std::string& id) const;
  // Runs the main loop until the future is ready; false after 60 s.
  static bool finished(const std::shared_future<void>& future);
  // Imports the files, waits for every job of the project and answers the
  // rows as stored afterwards.
  std::vector<MediaAsset> importAndWait(const std::vector<std::string>& paths, bool copy,
                                        bool allowImages = false);
  // Analyses one linked file and answers its row afterwards.
  MediaAsset analyzeLinked(const std::filesystem::path& file);
  // The project's only job, or none.
  std::optional<Job> lastJob() const;

  TempDir dir;
  TestDatabase database;
  Project project;
  std::shared_ptr<ProjectRepository> projects;
  std::shared_ptr<TranscriptRepository> transcripts;
  std::shared_ptr<FfmpegService> ffmpeg;
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  std::vector<VideoEncoder> loaderAnswer;
  int loaderCalls = 0;
  // The rows the auto-transcription hook was called with.
  std::vector<MediaAsset> autoTranscribed;
  std::unique_ptr<MediaImportService> service;
};

}  // namespace tandrel::testing
