/*
 * Sets up a stored project with its repositories, a job queue and an import service, so that tests
 * can import files and look at what was stored. The project row goes in first, then the
 * repositories and the hooks are handed to the service. An import returns while its jobs are still
 * open, so the helpers run the main loop until those end and then read the rows again.
 */
#include "media_import_fixture.h"

#include "core/main_loop.h"
#include "tool_test_support.h"

namespace tandrel::testing {

namespace fs = std::filesystem;

ToolLocator MediaImportFixture::defaultLocator() { return locatorWith(); }

MediaImportFixture::MediaImportFixture(ToolLocator locator, std::vector<VideoEncoder> encoders,
                                       FreeSpaceProbe freeSpace) {
  project = sampleProject("p1");
  project.rootPath = (dir / "project").string();
  database.db->run([this](DbSession& s) { s.insert(project); });
  projects = std::make_shared<ProjectRepository>(database.db);
  transcripts = std::make_shared<TranscriptRepository>(database.db);
  ffmpeg = std::make_shared<FfmpegService>(locator);
  MediaAnalysisContext context;
  context.projects = projects;
  context.transcripts = transcripts;
  context.ffmpeg = ffmpeg;
  context.encoders = std::move(encoders);
  // This hook and the next capture this, so the fixture has to stay at one address while the
  // service lives.
  context.encoderLoader = [this] {
    ++loaderCalls;
    return loaderAnswer;
  };
  context.autoTranscribe = [this](const MediaAsset& asset) { autoTranscribed.push_back(asset); };
  service = std::make_unique<MediaImportService>(
      std::move(context), YtDlpDownloader(locator, ProcessRunner()), queue, std::move(freeSpace));
}

MediaAsset MediaImportFixture::row(const std::string& id) const {
  return projects->findAsset(id).get().value();
}

bool MediaImportFixture::finished(const std::shared_future<void>& future) {
  return runMainLoopUntil(
      [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
}

std::vector<MediaAsset> MediaImportFixture::importAndWait(const std::vector<std::string>& paths,
                                                          bool copy, bool allowImages) {
  auto rows = service->importLocalFiles(project, paths, copy, allowImages);
  const bool idle = runMainLoopUntil(
      [&] {
        // The job list is read anew on each check, so a job that an earlier one adds, such as the
        // analysis after a copy, is waited for too.
        for (const auto& job : queue->jobsOf(project.id)) {
          if (isJobActive(job)) return false;
        }
        return true;
      },
      60000);
  EXPECT_TRUE(idle);
  // The rows were returned before the jobs ended and lack what those stored later, such as the
  // duration.
  for (auto& row : rows) row = this->row(row.id);
  return rows;
}

MediaAsset MediaImportFixture::analyzeLinked(const fs::path& file) {
  const auto rows = importAndWait({file.string()}, false, true);
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() ? MediaAsset{} : rows.front();
}

std::optional<Job> MediaImportFixture::lastJob() const {
  const auto jobs = queue->jobsOf(project.id);
  if (jobs.empty()) return std::nullopt;
  return jobs.front();
}

}  // namespace tandrel::testing
