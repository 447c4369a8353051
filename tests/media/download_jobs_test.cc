/*
 * Runs model and yt-dlp downloads as jobs against a fake HTTP host and checks what the rest of the
 * program sees when they end. Each test first fills the host, then calls start() for a container
 * whose stores, updater and paths point at that host and a temporary folder. Progress is observed
 * through the container's providers and the job queue, with waitUntil between steps because
 * results arrive later. Calling jobsOf() before start() would read an empty optional.
 */
#include "media/download_jobs.h"

#include <gtest/gtest.h>

#include "download_hosts.h"

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "media/download_providers.h"
#include "media/setup_status.h"
#include "media/yt_dlp_updater.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// A container over a temporary data folder whose model and release hosts
// are a fake, and whose tool locator sees only that folder.
class DownloadJobs : public ::testing::Test {
 protected:
  DownloadJobs() { testing::ensureGtk(); }

  Container& start() {
    auto client = std::make_shared<const HttpClient>();
    ToolLocator locator;
    locator.binDir = (dir_ / "bin").string();
    // The root path is captured by value, so the check does not depend on the fixture. A yt-dlp
    // installed on the machine lies outside the root and counts as not executable.
    locator.isExecutable = [root = dir_.path().string()](const std::string& path) {
      return path.starts_with(root) && isExecutableFile(path);
    };
    AppPaths paths(dir_.path(), dir_ / "work");
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(paths),
        databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")),
        toolLocatorProvider.overrideWithValue(locator),
        webClientProvider.overrideWithValue(client),
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            client, paths.modelsDir(), server_.url("/repo"))),
        ytDlpUpdaterProvider.overrideWithValue(
            std::make_shared<const YtDlpUpdater>(client, paths.binDir(), "linux", server_.url())),
    });
    return *container_;
  }

  std::vector<Job> jobsOf(const std::string& owner) {
    return container_->read(jobQueueProvider)->jobsOf(owner);
  }

  // Members are destroyed in reverse order: the container goes first, while the host and the
  // folder it works with still exist.
  testing::TempDir dir_;
  FakeHttpServer server_;
  std::optional<Container> container_;
};

TEST_F(DownloadJobs, AModelDownloadRefreshesTheStoreBeforeItsFollowUp) {
  std::string model(WhisperModelStore::kIncompleteModelBytes + 1, 'm');
  testing::serveWhisperModel(server_, dir_, "ggml-small.bin", model);
  auto& container = start();
  // The host serves only the small model. Starting from "medium" keeps modelReady false and makes
  // the later change to "small" attributable to the download.
  container.notifier(settingsProvider)->settings().setValue("whisper_model", "medium");
  ASSERT_TRUE(testing::waitUntil(
      [&] { return container.read(settingsProvider).whisperModel == WhisperModel::medium; }));
  EXPECT_FALSE(container.read(setupStatusProvider).modelReady);

  // Readiness is recorded inside the follow-up, not after it, so a store refreshed too late would
  // leave this false.
  bool modelReadyInFollowUp = false;
  int followUps = 0;
  auto followUp = [&] {
    ++followUps;
    modelReadyInFollowUp = container.read(setupStatusProvider).modelReady;
  };
  auto id = startModelDownload(container, WhisperModel::small, followUp);
  EXPECT_EQ(startModelDownload(container, WhisperModel::small, followUp), id)
      << "a second start joins the active job and waits for it";
  ASSERT_EQ(jobsOf("whisper-models").size(), 1u);

  ASSERT_TRUE(testing::waitUntil([&] { return followUps > 0; }, 20000));
  // Two starts passed a follow-up each and share one job, so one download has to run both.
  EXPECT_EQ(followUps, 2);
  EXPECT_TRUE(modelReadyInFollowUp);
  auto& settings = container.notifier(settingsProvider)->settings();
  ASSERT_TRUE(testing::waitUntil([&] { return settings.rawValue("whisper_model") == "small"; }))
      << "the downloaded model becomes the setting";
  // With "base" stored, a failed download of "medium" that still wrote its model would show up as
  // "medium" below.
  settings.setValue("whisper_model", "base");
  ASSERT_TRUE(testing::waitUntil([&] { return settings.rawValue("whisper_model") == "base"; }));
  ASSERT_TRUE(testing::waitUntil(
      [&] { return jobsOf("whisper-models").front().status == JobStatus::done; }));

  // A model the host does not have: the job fails and nothing follows.
  startModelDownload(container, WhisperModel::medium, followUp);
  // The earlier job was seen as done, so a failed status at the front can only belong to the job
  // for "medium".
  ASSERT_TRUE(testing::waitUntil(
      [&] { return jobsOf("whisper-models").front().status == JobStatus::failed; }, 20000));
  EXPECT_EQ(followUps, 2);
  testing::waitUntil([] { return false; }, 200);  // the job's end reaches the main loop
  EXPECT_EQ(settings.rawValue("whisper_model"), "base") << "a failed download keeps the setting";
}

TEST_F(DownloadJobs, AnUpdateMakesYtDlpUpToDateOnceTheVersionIsProbedAgain) {
  testing::serveYtDlpRelease(server_, dir_);
  auto& container = start();
  auto watching = container.listen(ytDlpUpToDateProvider, [] {});
  // For the tool version, hasValue() means the probe has finished; the value itself is nullopt
  // because the folder holds no yt-dlp yet.
  ASSERT_TRUE(testing::waitUntil([&] {
    return container.read(latestYtDlpTagProvider).hasValue() &&
           container.read(toolVersionProvider(Tool::ytDlp)).hasValue();
  }));
  EXPECT_EQ(container.read(latestYtDlpTagProvider).value(), "2025.01.15");
  EXPECT_EQ(container.read(toolVersionProvider(Tool::ytDlp)).value(), std::nullopt);
  EXPECT_FALSE(container.read(ytDlpUpToDateProvider));

  auto id = startYtDlpDownload(container, true);
  EXPECT_EQ(startYtDlpDownload(container, true), id);
  // This needs both the installed program and a new probe of it: the version has to change from
  // nullopt to the release tag "2025.01.15".
  ASSERT_TRUE(testing::waitUntil([&] { return container.read(ytDlpUpToDateProvider); }, 20000));
  EXPECT_EQ(container.read(toolVersionProvider(Tool::ytDlp)).value(), "2025.01.15");
  EXPECT_TRUE(container.read(setupStatusProvider).ytDlpReady);
  EXPECT_EQ(jobsOf("ytdlp-update").size(), 1u);
}

}  // namespace
}  // namespace tandrel
