// Drive imports: the download job on the Drive fake with a token endpoint
// that hands out short-lived tokens, the real job queue, a database file and
// the analysis of a clip made by ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/file_names.h"
#include "core/formatting.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/transfer_progress.h"
#include "drive_test_client.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/drive_import_job.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "media/resumable_downloader.h"
#include "media_import_fixture.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::FakeHttpServer;

// A project fixture whose Drive is the fake server, with a free-space probe
// the test sets and a token endpoint whose tokens live one minute (less than
// the five a fresh token needs), so every request gets a new one.
class DriveImportTest : public ::testing::Test {
 protected:
  DriveImportTest() {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    server_.handle("/token", [this](const FakeHttpServer::Request&) {
      // Numbers the tokens by refresh, so the bearer in a recorded request tells which refresh it
      // came from.
      const int n = ++refreshes_;
      return FakeHttpServer::Response{.body = nlohmann::json{
                                          {"access_token", "fresh-" + std::to_string(n)},
                                          {"token_type", "Bearer"},
                                          {"expires_in",
                                           60}}.dump()};
    });
    // The starting credentials get one minute as well, so even the first request has to refresh
    // and carries `fresh-1`, not the token it started with.
    client_ = std::make_shared<GoogleDriveClient>(
        std::make_shared<AuthorizedClient>(testing::driveTestSettings(server_),
                                           testing::driveTestCredentials(std::chrono::minutes(1)),
                                           std::make_shared<HttpClient>()),
        server_.url());
  }
  ~DriveImportTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  std::shared_future<void> import(const DriveFileEntry& file, bool autoTranscribe = false) {
    return f_.service->importFromDrive(f_.project, client_, file, autoTranscribe);
  }
  // Pumps the main loop until no job of the project is active, whatever its kind. Waiting for an
  // import's future covers the download alone, while analysis may still be running.
  bool idle() {
    return runMainLoopUntil(
        [&] {
          for (const auto& job : f_.queue->jobsOf(f_.project.id)) {
            if (isJobActive(job)) return false;
          }
          return true;
        },
        60000);
  }
  // Inserting at the front reverses the queue's order, so the tests can read the first import at
  // index 0 and the latest at `back()`.
  std::vector<Job> downloads() const {
    std::vector<Job> found;
    for (const auto& job : f_.queue->jobsOf(f_.project.id)) {
      if (job.kind == JobKind::download) found.insert(found.begin(), job);
    }
    return found;
  }
  // Matches the path exactly, which keeps token requests out of the count.
  std::vector<FakeHttpServer::Request> contentRequests(const std::string& id) const {
    std::vector<FakeHttpServer::Request> found;
    for (const auto& request : server_.requests()) {
      if (request.path == "/drive/v3/files/" + id) found.push_back(request);
    }
    return found;
  }
  fs::path source() const { return fs::path(f_.project.rootPath) / "source"; }

  std::atomic<int> refreshes_ = 0;
  // One tebibyte, far above the one gibibyte an import needs, so space is no concern unless a test
  // lowers it.
  std::atomic<int64_t> free_ = int64_t{1} << 40;
  // Declared after the counters its handler and the probe read, and before the fixture whose jobs
  // call it, so each is destroyed before what it uses.
  FakeHttpServer server_;
  testing::MediaImportFixture f_{
      testing::MediaImportFixture::defaultLocator(),
      {VideoEncoder::x264},
      [this](const std::string&) -> std::optional<int64_t> { return free_.load(); }};
  std::shared_ptr<GoogleDriveClient> client_;
};

TEST_F(DriveImportTest, AResumeAfterADroppedConnectionCarriesAFreshBearerAndEndsAnalysed) {
  const std::string clip = testing::readFile(testing::makeTestClip(f_.dir.path()));
  // Just over half: of 1000 bytes, 501 arrive before the drop and 499 are left, fewer than
  // `dropAfter`, for the resumed request.
  const size_t half = clip.size() / 2 + 1;
  server_.serveFile("/drive/v3/files/Ab12Cd34Ef_x", clip, {.dropAfter = half});
  const DriveFileEntry file{.id = "Ab12Cd34Ef_x", .name = "My: clip.mp4", .modifiedTime = {}};
  // The name on disk is the first six characters of the id, an underscore and the sanitized name.
  // The colon tells the two names apart: the job and the asset keep it in their titles.
  const fs::path target = source() / ("Ab12Cd_" + sanitizeFileName("My: clip.mp4"));

  // The connection drops half way: the job fails, the partial file stays.
  ASSERT_TRUE(testing::MediaImportFixture::finished(import(file, true)));
  ASSERT_EQ(downloads().size(), 1u);
  EXPECT_EQ(downloads()[0].status, JobStatus::failed);
  EXPECT_TRUE(f_.projects->listAssets(f_.project.id).get().empty());
  // The size must match to the byte, because the next import takes its range start from this file.
  EXPECT_EQ(fs::file_size(partialFileOf(target)), half);

  // The next import of the file goes on from there with a new token.
  ASSERT_TRUE(testing::MediaImportFixture::finished(import(file, true)));
  // The duration and the automatic transcription checked below come from work after the download,
  // so the whole queue has to finish first.
  ASSERT_TRUE(idle());
  const auto requests = contentRequests(file.id);
  ASSERT_EQ(requests.size(), 2u);
  const std::vector<std::pair<std::string, std::optional<std::string>>> seen = {
      {requests[0].headers.find("authorization")->second, requests[0].range},
      {requests[1].headers.find("authorization")->second, requests[1].range}};
  // The first request asks for the whole file. The second starts at the size already on disk, so
  // 501 stored bytes give `bytes=501-`, and its bearer shows that the old token was not reused.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                      {"Bearer fresh-1", std::nullopt},
                      {"Bearer fresh-2", "bytes=" + std::to_string(half) + "-"}}));
  for (const auto& request : requests) {
    EXPECT_EQ(request.query, (std::multimap<std::string, std::string>{
                                 {"alt", "media"}, {"supportsAllDrives", "true"}}));
  }

  const auto jobs = downloads();
  // The retry is a job of its own; the failed one stays in the list at index 0.
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].status, JobStatus::done) << jobs[1].error.value_or("");
  EXPECT_EQ(jobs[1].title, "My: clip.mp4");
  EXPECT_EQ(jobs[1].resultPath, target.string());
  // Both figures are the full size: the progress counts the bytes kept from the first attempt, not
  // just those of the second transfer.
  EXPECT_EQ(jobs[1].statusText, transferStatusText(static_cast<int64_t>(clip.size()),
                                                   static_cast<int64_t>(clip.size())));
  EXPECT_EQ(testing::readFile(target), clip);
  const auto rows = f_.projects->listAssets(f_.project.id).get();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].localPath, target.string());
  EXPECT_EQ(rows[0].sourceType, "drive");
  EXPECT_EQ(rows[0].sourceRef, "Ab12Cd34Ef_x");
  EXPECT_EQ(rows[0].title, "My: clip");
  EXPECT_GT(rows[0].durationMs, 0);
  // Both imports asked for transcription, but the failed one must not trigger it, so there is one
  // entry and it belongs to the single row.
  ASSERT_EQ(f_.autoTranscribed.size(), 1u);
  EXPECT_EQ(f_.autoTranscribed[0].id, rows[0].id);
}

// The two files share name and content, so the id alone can separate their targets. The third
// import repeats the first without waiting for it, and must end as done without adding a row.
TEST_F(DriveImportTest, NamesakesGetTwoTargetsAndTheSameFileTwiceKeepsOneRow) {
  const std::string clip = testing::readFile(testing::makeTestClip(f_.dir.path()));
  server_.serveFile("/drive/v3/files/Ab12Cd34Ef_x", clip);
  server_.serveFile("/drive/v3/files/Zy98Xw76Vu_q", clip);
  const DriveFileEntry first{.id = "Ab12Cd34Ef_x", .name = "clip.mp4", .modifiedTime = {}};
  const DriveFileEntry namesake{.id = "Zy98Xw76Vu_q", .name = "clip.mp4", .modifiedTime = {}};
  (void)import(first);
  (void)import(namesake);
  (void)import(first);
  ASSERT_TRUE(idle());
  for (const auto& job : downloads()) {
    EXPECT_EQ(job.status, JobStatus::done) << job.error.value_or("");
  }
  std::vector<std::string> paths;
  for (const auto& row : f_.projects->listAssets(f_.project.id).get()) {
    paths.push_back(row.localPath);
  }
  // Sorted so that the comparison doesn't depend on the order in which the imports finished.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{(source() / "Ab12Cd_clip.mp4").string(),
                                             (source() / "Zy98Xw_clip.mp4").string()}));
}

TEST_F(DriveImportTest, LessThanOneGibibyteFreeFailsWithTheLowSpaceText) {
  const std::string clip = testing::readFile(testing::makeTestClip(f_.dir.path()));
  server_.serveFile("/drive/v3/files/Ab12Cd34Ef_x", clip);
  const DriveFileEntry file{.id = "Ab12Cd34Ef_x", .name = "clip.mp4", .modifiedTime = {}};
  // Both sides of the limit: 1024 * 1024 * 1024 is 1073741824, which is just enough, and one byte
  // less is refused. The failing case has to come first, since the check for no content requests
  // looks at everything the server has received so far.
  const std::vector<std::pair<int64_t, JobStatus>> cases = {{1073741823, JobStatus::failed},
                                                            {1073741824, JobStatus::done}};
  for (const auto& [free, status] : cases) {
    SCOPED_TRACE(free);
    free_ = free;
    ASSERT_TRUE(testing::MediaImportFixture::finished(import(file)));
    // Both cases use the same queue, so the job of this round is the last one.
    const auto job = downloads().back();
    EXPECT_EQ(job.status, status);
    if (status == JobStatus::failed) {
      EXPECT_EQ(job.error, currentTexts().diskSpaceLow(formatBytes(free)));
      // Space is checked before the download starts, so a refused import never asks Drive for the
      // content.
      EXPECT_TRUE(contentRequests(file.id).empty());
    }
  }
  ASSERT_TRUE(idle());
  // The one row comes from the second case; the refused import left none behind.
  EXPECT_EQ(f_.projects->listAssets(f_.project.id).get().size(), 1u);
}

}  // namespace
}  // namespace tandrel
