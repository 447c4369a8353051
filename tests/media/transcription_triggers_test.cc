/*
 * Exercises the calls that queue transcription for media assets, using a real container, job queue
 * and SQLite database over a temporary folder. Model downloads appear in the queue under the owner
 * "whisper-models", and transcriptions under the id of their asset. The tests trigger a call, then
 * read the result back from the queue, the transcript repository and the messages collected by the
 * UI context. Jobs run in the background, so whatever depends on their end is awaited with
 * waitUntil, while queueing and messages are checked right after the call.
 */
#include "media/transcription_triggers.h"

#include <gtest/gtest.h>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "l10n/current_texts.h"
#include "media/file_sha256.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::FakeHttpServer;

// The model store is built on server_.url("/repo"), so this path has to start with the same
// "/repo" to match what the store requests.
constexpr const char* kSmallModel = "/repo/resolve/main/ggml-small.bin";

// A container over a temporary data folder with one project of two tone
// assets, real ffmpeg, the fake whisper-cli and an HTTPS model host.
class TranscriptionTriggers : public ::testing::Test {
 protected:
  TranscriptionTriggers() {
    testing::ensureGtk();
    // The client is given the fake server's own CA file, because the model host speaks HTTPS and
    // its certificate would not verify otherwise. The web client and the model store share this
    // client.
    auto client =
        std::make_shared<const HttpClient>(HttpClient::Options{.caFile = FakeHttpServer::caFile()});
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    // Only whisper is overridden; ffmpeg is still looked up through the PATH above.
    locator.overrides = {{Tool::whisper, testing::fixturePath("bin/whisper-cli").string()}};
    AppPaths paths(dir_.path(), dir_ / "work");
    auto db = AppDatabase::open(dir_ / "t.sqlite");
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(paths),
        databaseProvider.overrideWithValue(db),
        toolLocatorProvider.overrideWithValue(locator),
        webClientProvider.overrideWithValue(client),
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            client, paths.modelsDir(), server_.url("/repo"))),
    });
    Project project{
        .id = "p1", .name = "P", .rootPath = (dir_ / "project").string(), .storageTarget = "local"};
    const auto tone = (dir_ / "tone.m4a").string();
    // Both assets point at this one file. Its 2 seconds agree with the durationMs of 2000 set
    // below.
    testing::runTestFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=2", tone});
    for (const char* id : {"a1", "a2"}) {
      MediaAsset asset;
      asset.id = id;
      asset.projectId = "p1";
      asset.sourceType = "local";
      asset.sourceRef = tone;
      asset.title = id;
      asset.localPath = tone;
      asset.durationMs = 2000;
      assets_.push_back(asset);
    }
    // The project goes in before the assets, which name it in projectId.
    db->run([&](DbSession& s) {
      s.insert(project);
      for (const auto& asset : assets_) s.insert(asset);
    });
    // runProgressDialog stays unset here; the test that needs a dialog supplies its own.
    context_.isMounted = [] { return true; };
    context_.showMessage = [this](const std::string& m) { messages_.push_back(m); };
  }

  Container& container() { return *container_; }
  std::vector<Job> jobsOf(const std::string& owner) {
    return container_->read(jobQueueProvider)->jobsOf(owner);
  }
  std::optional<Transcript> stored(const std::string& id) {
    return transcriptForAsset(*container_->read(transcriptRepositoryProvider), id).get();
  }
  // Makes a model count as installed without writing real model data: the empty file is grown to
  // one byte above the size up to which a model is taken as incomplete. Call it before the trigger
  // under test, since the presence of a model decides between transcribing and downloading.
  void installModel(const std::string& name) {
    const auto file = dir_ / "models" / ("ggml-" + name + ".bin");
    fs::create_directories(file.parent_path());
    testing::writeFile(file, "");
    fs::resize_file(file, WhisperModelStore::kIncompleteModelBytes + 1);
  }
  // Goes through a file because sha256OfFile takes a path. Each call overwrites the same input
  // file.
  std::string digestOf(const std::string& content) {
    testing::writeFile(dir_ / "digest-input", content);
    return sha256OfFile(dir_ / "digest-input");
  }

  // Declaration order matters: whisperLog_ uses dir_ in its initializer, and destruction runs in
  // reverse, so the container goes away before the server and the folder it works with.
  testing::TempDir dir_;
  testing::ScopedEnv whisperLog_{"TANDREL_FAKE_WHISPER_LOG", (dir_ / "whisper.log").string()};
  FakeHttpServer server_{FakeHttpServer::Scheme::https};
  std::optional<Container> container_;
  std::vector<MediaAsset> assets_;
  TranscriptionUiContext context_;
  std::vector<std::string> messages_;
};

TEST_F(TranscriptionTriggers, WithoutAModelOneDownloadServesEveryAsset) {
  // 100 bytes above the incomplete limit, so that the finished download is accepted as an
  // installed model.
  const std::string model(WhisperModelStore::kIncompleteModelBytes + 100, 'm');
  auto& c = container();
  // A file that does not match the host's digest is not kept.
  server_.serveFile(kSmallModel, model, {.headers = {{"X-Linked-Etag", digestOf("other")}}});
  autoTranscribeAsset(context_, c, assets_[0]);
  ASSERT_TRUE(testing::waitUntil(
      [&] {
        return !jobsOf("whisper-models").empty() && isJobFinished(jobsOf("whisper-models")[0]);
      },
      20000));
  EXPECT_EQ(jobsOf("whisper-models")[0].status, JobStatus::failed);
  EXPECT_FALSE(fs::exists(dir_ / "models" / "ggml-small.bin"));
  // The partial file has to go too, or the next attempt would resume from bytes that already
  // failed the check.
  EXPECT_FALSE(fs::exists(dir_ / "models" / "ggml-small.bin.part"));
  EXPECT_TRUE(jobsOf("a1").empty());
  // Drops the failed job, so that index 0 below is the new download.
  container().read(jobQueueProvider)->clearFinished();

  server_.serveFile(kSmallModel, model, {.headers = {{"X-Linked-Etag", digestOf(model)}}});
  // Requests of the failed attempt lie before this index and are left out of the GET count.
  const auto getsBefore = server_.requests().size();
  std::optional<bool> ensured;
  ensureTranscribed(context_, c, assets_, [&](bool result) { ensured = result; });
  // The callback has already run with false when the call returns: without a model the caller is
  // not kept waiting for the download.
  EXPECT_EQ(ensured, false);
  // Exactly one message for both triggers, so autoTranscribeAsset showed none, not even for its
  // failed download.
  EXPECT_EQ(messages_, std::vector<std::string>{currentTexts().autoZoomModelDownloading()});
  ASSERT_EQ(jobsOf("whisper-models").size(), 1u);
  EXPECT_EQ(jobsOf("whisper-models")[0].title, currentTexts().downloadTranscriptionModel("Small"));

  // Although the callback reported false, both assets are transcribed once the model has arrived.
  ASSERT_TRUE(testing::waitUntil([&] { return stored("a1") && stored("a2"); }, 30000));
  const auto download = jobsOf("whisper-models")[0];
  EXPECT_EQ(download.status, JobStatus::done);
  EXPECT_EQ(download.progress, 1.0);
  EXPECT_EQ(container().read(settingsProvider).whisperModel, WhisperModel::small);
  int gets = 0;
  for (std::size_t i = getsBefore; i < server_.requests().size(); ++i) {
    // Counts GET requests only, as other methods do not fetch the file. One download per asset
    // would give 2 here.
    gets += server_.requests()[i].method == "GET";
  }
  EXPECT_EQ(gets, 1);
  for (const char* id : {"a1", "a2"}) {
    ASSERT_EQ(jobsOf(id).size(), 1u) << id;
    EXPECT_EQ(jobsOf(id)[0].title, currentTexts().transcribeJobTitle(id, "Small"));
  }
}

TEST_F(TranscriptionTriggers, EnsureTranscribedRunsAssetsInTurnUnderTheDialog) {
  installModel("medium");
  std::vector<double> shown;
  bool cancelAtQuarter = false;
  ProgressNotifier notifier;
  // The dialog shows (i + q) / n for the i-th asset's active job at q.
  int checked = 0;
  // With two assets, the first job at 0.5 must show (0 + 0.5) / 2 = 0.25 and the second at 0.5
  // must show 0.75. A missing value is recorded as -1, so a value that vanished midway would break
  // the sorted check below.
  notifier.addListener([&] {
    shown.push_back(notifier.value().value_or(-1));
    for (int i = 0; i < 2; ++i) {
      for (const auto& job : jobsOf(assets_[i].id)) {
        // The formula holds for the running job alone, so jobs that have ended or report no
        // progress yet are skipped.
        if (!isActiveTranscribeJob(job) || !job.progress) continue;
        EXPECT_DOUBLE_EQ(shown.back(), (i + *job.progress) / 2);
        ++checked;
      }
    }
  });
  // Plays the progress dialog: it hands the task a notifier and a token, then passes the settled
  // outcome to done. The lambdas capture token, listener and done by value because they can run
  // after this function has returned. The listener is removed before done is called, so that it
  // does not stay on the notifier for the second run.
  context_.runProgressDialog = [&](const std::string& title, ProgressTask task,
                                   ProgressDialogDone done) {
    EXPECT_EQ(title, currentTexts().autoZoomTranscribing());
    CancelToken token;
    int listener = notifier.addListener([&, token] {
      // 0.25 overall is the first of two assets at half, so the cancel falls inside the first job.
      if (cancelAtQuarter && notifier.value().value_or(0) >= 0.25) token.cancel();
    });
    task(notifier, token, [&, token, listener, done](Result<bool> outcome) {
      notifier.removeListener(listener);
      done(settleProgressTask(token, outcome));
    });
  };
  std::optional<bool> ensured;
  ensureTranscribed(context_, container(), assets_, [&](bool r) { ensured = r; });
  ASSERT_TRUE(testing::waitUntil([&] { return ensured.has_value(); }, 30000));
  EXPECT_EQ(ensured, true);
  EXPECT_TRUE(stored("a1") && stored("a2"));
  // Proves that the formula in the listener was compared at least once.
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_LE(shown.front(), 0.5);
  // Values above 0.5 belong to the second asset's half of the range.
  EXPECT_GT(shown.back(), 0.5);
  EXPECT_LE(shown.back(), 1.0);
  EXPECT_EQ(jobsOf("a1")[0].title, currentTexts().transcribeJobTitle("a1", "Medium"));

  // Cancelled while the first asset's whisper-cli runs: its job is
  // cancelled, the second asset is never started.
  testing::ScopedEnv sleep("TANDREL_FAKE_WHISPER_SLEEP", "30");
  // Leaves only jobs of the second run to be counted. The transcripts stored by the first run do
  // not stop a1 from being queued again.
  container().read(jobQueueProvider)->clearFinished();
  cancelAtQuarter = true;
  ensured.reset();
  ensureTranscribed(context_, container(), assets_, [&](bool r) { ensured = r; });
  ASSERT_TRUE(testing::waitUntil([&] { return ensured.has_value(); }, 30000));
  EXPECT_EQ(ensured, false);
  ASSERT_EQ(jobsOf("a1").size(), 1u);
  EXPECT_EQ(jobsOf("a1")[0].status, JobStatus::cancelled);
  EXPECT_TRUE(jobsOf("a2").empty());
}

TEST_F(TranscriptionTriggers, ImportHookAndEditorRequest) {
  // Without a model this trigger leaves the queue empty, whereas autoTranscribeAsset starts a
  // download.
  autoTranscribeImported(container(), assets_[0]);
  EXPECT_TRUE(container().read(jobQueueProvider)->snapshots().empty()) << "never downloads";

  installModel("base");
  testing::ScopedEnv sleep("TANDREL_FAKE_WHISPER_SLEEP", "30");
  autoTranscribeImported(container(), assets_[0]);
  ASSERT_EQ(jobsOf("a1").size(), 1u);
  // The "x" entry shows that the call adds to the set and keeps what the caller already had in it.
  std::set<std::string> awaiting{"x"};
  transcribeSelectedAssets(context_, container(), assets_, awaiting);
  EXPECT_EQ(awaiting, (std::set<std::string>{"a1", "a2", "x"}));
  EXPECT_EQ(jobsOf("a1").size(), 1u) << "an active job is not queued twice";
  EXPECT_EQ(jobsOf("a2").size(), 1u);
  // The count of 2 includes a1, whose job was already active before the call.
  EXPECT_EQ(messages_, std::vector<std::string>{currentTexts().captionTranscribingClips(2)});

  context_.isMounted = [] { return false; };
  transcribeSelectedAssets(context_, container(), assets_, awaiting);
  // Still the one message from before: nothing is shown once the context is no longer mounted.
  EXPECT_EQ(messages_.size(), 1u);
  // Disposes the queue while the environment override, the server and the folder that its jobs use
  // still exist.
  container().read(jobQueueProvider)->dispose();
}

}  // namespace
}  // namespace tandrel
