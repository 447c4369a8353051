/*
 * Runs the clipping screen's model over a real database, with recorders and fakes around it. The
 * constructor collects provider overrides and stores a project with its sources; tests add reels
 * or transcripts directly to the database, then open() builds the model, starts it and waits until
 * it has loaded. What the model asks of its widgets lands in recorded_, and time passes only
 * through clock_. The callbacks point back to the fixture, so a model must not outlive it.
 */
#include "clipper_fixture.h"

#include <filesystem>

#include "core/app_providers.h"
#include "core/db/db_session.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "timeline/reel_records.h"
#include "transcribe/transcript.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel::testing {

namespace fs = std::filesystem;

std::string clipperAssetPath(const std::string& id) { return "/m/" + id + ".mp4"; }

ClipperFixture::ClipperFixture() {
  AppPaths paths(dir_.path(), dir_ / "work");
  db_ = AppDatabase::open(dir_ / "t.sqlite");
  ToolLocator locator;
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  auto client = std::make_shared<const HttpClient>();
  overrides_.push_back(appPathsProvider.overrideWithValue(paths));
  overrides_.push_back(databaseProvider.overrideWithValue(db_));
  overrides_.push_back(messengerProvider.overrideWithValue(&messenger_));
  overrides_.push_back(toolLocatorProvider.overrideWithValue(locator));
  overrides_.push_back(
      whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
          client, paths.modelsDir(), "https://127.0.0.1:9/r")));
  Project project = sampleProject("p1");
  project.rootPath = (dir_ / "proj").string();
  fs::create_directories(project.rootPath);
  db_->run([&](DbSession& s) { s.insert(project); });
  addAsset("a1");
  addAsset("a2");
  addAsset("raw", 0);
}

ClipperFixture::~ClipperFixture() {
  // Runs before the members are destroyed, so the queue is disposed while the database, messenger_
  // and the temporary folder still exist.
  if (container_) container_->read(jobQueueProvider)->dispose();
}

Container& ClipperFixture::container() {
  // Built on first use, with the overrides moved in. A test that adds its own override must do so
  // before the first call, and open() makes one too.
  if (!container_) container_.emplace(std::move(overrides_));
  return *container_;
}

void ClipperFixture::addAsset(const std::string& id, int64_t durationMs,
                              std::optional<std::string> proxyPath) {
  // Gives each source a later creation time than the one before. It runs on across tests in the
  // same process, so rely on the order and not on exact values.
  static int64_t created = 1'700'000'000;
  MediaAsset asset = sampleAsset(id, "p1", ++created);
  asset.title = "Source " + id;
  asset.localPath = clipperAssetPath(id);
  asset.durationMs = durationMs;
  asset.width = 1080;
  asset.height = 1920;
  asset.fps.reset();
  asset.thumbnailPath.reset();
  asset.waveformPath.reset();
  asset.stripPath.reset();
  asset.proxyPath = std::move(proxyPath);
  db_->run([&](DbSession& s) { s.insert(asset); });
  // Durations are kept by path, so a proxy needs its own entry with the same length as the source.
  media_.durationsMs[asset.localPath] = durationMs;
  if (asset.proxyPath) media_.durationsMs[*asset.proxyPath] = durationMs;
}

void ClipperFixture::addReel(const std::string& id, const std::vector<StoredSegment>& segments,
                             const std::string& kind) {
  ReelRow reel = sampleReel(id, "p1");
  reel.title = "Reel " + id;
  reel.kind = kind;
  db_->run([&](DbSession& s) {
    s.insert(reel);
    int64_t position = 0;
    for (const auto& [asset, type, start, end] : segments) {
      // Positions count from 0 and are part of the id: the second segment of reel r1 is "r1-s1".
      ReelSegmentRow row =
          sampleSegment(id + "-s" + std::to_string(position), id, asset, position, start, end);
      row.type = type;
      s.insert(row);
      ++position;
    }
  });
}

void ClipperFixture::addTranscript(
    const std::string& assetId,
    const std::vector<std::tuple<int64_t, int64_t, std::string>>& words) {
  std::vector<TranscriptWord> list;
  for (const auto& [start, end, text] : words) list.push_back({start, end, text, std::nullopt});
  TranscriptSegment segment;
  // The span comes from the first and last word, so words must be given in time order. Read it
  // before list is moved away; no words give 0 to 0.
  segment.start = list.empty() ? 0 : list.front().start;
  segment.end = list.empty() ? 0 : list.back().end;
  segment.words = std::move(list);
  Transcript transcript;
  transcript.segments = std::vector<TranscriptSegment>{segment};
  TranscriptRow row;
  row.assetId = assetId;
  row.source = "whisper";
  row.data = transcript.toJsonText();
  row.updatedAt = DateTime::now();
  db_->run([&](DbSession& s) { s.insert(row); });
}

ReelRow ClipperFixture::storedRow(const std::string& reelId) {
  // Reads what the database holds and not a model's copy; value() throws if there is no such reel.
  return ReelRepository(db_).loadReelRow(reelId).get().value();
}

Reel ClipperFixture::storedReel(const std::string& reelId) {
  return loadReel(ReelRepository(db_), reelId).get().value();
}

ClipperUi ClipperFixture::ui() {
  ClipperUi ui;
  ui.showMessage = [this](const std::string& text, bool error) {
    recorded_.messages.emplace_back(text, error);
  };
  ui.navigate = [this](const std::string& to) { recorded_.navigations.push_back(to); };
  ui.showExportDialog = [this](const Reel& reel) { recorded_.exports.push_back(reel); };
  ui.askRenderOptions = [this](const Reel& reel,
                               std::function<void(std::optional<RenderOptions>)> done) {
    recorded_.renderAsks.push_back(reel);
    // Answers within the call itself, so a test must set renderAnswer before the model asks;
    // otherwise the answer is "no options".
    done(recorded_.renderAnswer);
  };
  ui.enqueueRender = [this](const Reel& reel, const RenderOptions& options) {
    recorded_.renders.emplace_back(reel, options);
  };
  return ui;
}

ClipperReelStore ClipperFixture::countingStore() {
  ClipperReelStore store = repositoryReelStore(container());
  // The capture copies the repository's function before the assignment replaces it, so the wrapper
  // calls that one and not itself.
  store.saveReel = [this, save = store.saveReel](const Reel& reel,
                                                 std::function<void(Result<void>)> done) {
    ++recorded_.saveCalls;
    save(reel, [this, done = std::move(done)](Result<void> result) {
      // Counts failed writes as well, and before done runs. While saveCalls is ahead of savesDone,
      // a write is still under way.
      ++recorded_.savesDone;
      if (done) done(std::move(result));
    });
  };
  return store;
}

ClipperModelOptions ClipperFixture::options() {
  ClipperModelOptions options;
  // Model, player and fake media share one clock, so a single advance moves the save delay and the
  // playback together.
  options.clock = clock_;
  options.player.clock = clock_;
  options.player.makePlayer = fakeMediaPlayers(clock_, media_);
  options.store = countingStore();
  return options;
}

std::unique_ptr<ClipperScreenModel> ClipperFixture::open(const std::string& reelId,
                                                         std::optional<std::string> assetId) {
  auto model = std::make_unique<ClipperScreenModel>(
      container(), "p1", reelId, std::move(assetId),
      ClipperRoutes{"/projects/p1", "/projects/p1/reels/" + reelId + "/edit"}, ui(), options());
  model->start();
  // The model may navigate away instead of showing a view, so that ends the wait too.
  EXPECT_TRUE(waitFor(
      [&] { return model->view() != ClipperView::loading || !recorded_.navigations.empty(); }));
  settle();
  return model;
}

bool ClipperFixture::waitFor(const std::function<bool()>& pred, int timeoutMs) {
  return runMainLoopUntil(pred, timeoutMs);
}

void ClipperFixture::settle() {
  // Answers come back in the order the worker took the calls: once a
  // no-op's answer is here, the earlier ones are too.
  for (int round = 0; round < 2; ++round) {
    bool done = false;
    DbCall<int>(db_, [](DbSession&) { return 0; }).then([&done](const Result<int>&) {
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
  }
}

}  // namespace tandrel::testing
