/*
 * Sets up what the editor tests run on: a temporary folder with a real database, project p1 with
 * two sources, recorded UI calls, and fake or libmpv players. Overrides gather in overrides_ until
 * container() is first called and builds the container from them. Rows are written directly
 * through db_, and open then loads them into a state with fake players. waitFor drives the main
 * loop and the manual clock in turn, which lets real asynchronous work and timed fake playback
 * advance together.
 */
#include "editor_screen_fixture.h"

#include <chrono>
#include <filesystem>

#include "../core/db_test_support.h"
#include "core/app_providers.h"
#include "core/db/db_session.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/timer_clock.h"
#include "preview/mpv_media_player.h"
#include "render/render_options.h"
#include "support/media_fixtures.h"
#include "timeline/reel.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel::testing {

namespace fs = std::filesystem;

// Only a name: no file is created there, so it suits the fake players and not code that reads
// media.
std::string assetPath(const std::string& id) { return "/m/" + id + ".mp4"; }

// For example, (3, 500, 200) gives clips at 0, 500 and 1000 ms, each 200 ms long. A duration above
// the spacing makes neighbours overlap.
std::vector<AudioClip> soundEffects(int count, int64_t spacingMs, int64_t durationMs) {
  std::vector<AudioClip> clips;
  for (int i = 0; i < count; ++i) {
    AudioClip clip;
    clip.id = "c" + std::to_string(i);
    clip.path = assetPath("a2");
    clip.start = spacingMs * i;
    clip.duration = durationMs;
    clip.role = AudioRole::sfx;
    clips.push_back(clip);
  }
  return clips;
}

EditorScreenFixture::EditorScreenFixture() {
  AppPaths paths(dir_.path(), dir_ / "work");
  db_ = AppDatabase::open(dir_ / "t.sqlite");
  // A fixed PATH keeps the tool lookup independent of the environment the tests are started in.
  tools_.environment = {{"PATH", "/usr/bin:/bin"}};
  tools_.overrides = {{Tool::whisper, fixturePath("bin/whisper-cli").string()}};
  auto client = std::make_shared<const HttpClient>();
  overrides_.push_back(appPathsProvider.overrideWithValue(paths));
  overrides_.push_back(databaseProvider.overrideWithValue(db_));
  overrides_.push_back(messengerProvider.overrideWithValue(&messenger_));
  overrides_.push_back(
      whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
          client, paths.modelsDir(), "https://127.0.0.1:9/r")));
  Project project = sampleProject("p1");
  project.rootPath = (dir_ / "proj").string();
  fs::create_directories(project.rootPath);
  db_->run([&](DbSession& s) { s.insert(project); });
  addAsset("a1");
  addAsset("a2");
}

EditorScreenFixture::~EditorScreenFixture() {
  // Uses container_ directly, so a test that never needed a container does not build one here. The
  // body runs before the members are destroyed, so the queue is disposed while the database still
  // exists.
  if (container_) container_->read(jobQueueProvider)->dispose();
}

Container& EditorScreenFixture::container() {
  if (!container_) {
    // Added this late so that a test can still change tools_. The list is then moved away, so a
    // container built after a reset would lack the constructor's overrides.
    overrides_.push_back(toolLocatorProvider.overrideWithValue(tools_));
    container_.emplace(std::move(overrides_));
  }
  return *container_;
}

void EditorScreenFixture::addAsset(const std::string& id, int64_t durationMs,
                                   std::optional<std::string> path) {
  // The last character sets the number apart: "a1" gives 1'700'000'049 and "a2" 1'700'000'050. Ids
  // with the same ending share it, and an empty id is not allowed.
  MediaAsset asset = sampleAsset(id, "p1", 1'700'000'000 + static_cast<int64_t>(id.back()));
  asset.title = "Source " + id;
  asset.localPath = path.value_or(assetPath(id));
  asset.durationMs = durationMs;
  asset.width = 1080;
  asset.height = 1920;
  asset.hasAudio = true;
  asset.thumbnailPath.reset();
  asset.proxyPath.reset();
  db_->run([&](DbSession& s) { s.insert(asset); });
  // Keyed by path, so for two sources on one path the later duration counts.
  media_.durationsMs[asset.localPath] = durationMs;
}

void EditorScreenFixture::addReel(
    const std::string& id, const std::string& kind,
    const std::vector<std::tuple<std::string, int64_t, int64_t>>& segments,
    const std::optional<ReelComposition>& composition) {
  ReelRow reel = sampleReel(id, "p1");
  reel.title = "Reel " + id;
  reel.kind = kind;
  if (composition) reel.composition = encode(*composition);
  db_->run([&](DbSession& s) {
    s.insert(reel);
    int64_t position = 0;
    for (const auto& [asset, start, end] : segments) {
      // Numbered from 0, so the second segment of "r1" is "r1-s1", the id that tests use for gaps
      // and segment settings.
      s.insert(
          sampleSegment(id + "-s" + std::to_string(position), id, asset, position, start, end));
      ++position;
    }
  });
}

// Stores the text unchecked, which lets a test plant a composition that cannot be decoded.
void EditorScreenFixture::storeCompositionText(const std::string& reelId, const std::string& text) {
  db_->run([&](DbSession& s) {
    s.customStatement("UPDATE \"reels\" SET \"composition\" = ? WHERE \"id\" = ?", {text, reelId});
  });
}

std::string EditorScreenFixture::storedCompositionText(const std::string& reelId) {
  // Goes through db_ and not the container, so it still works once the container is gone.
  return ReelRepository(db_).loadComposition(reelId).get();
}

void EditorScreenFixture::failReelWrites() {
  db_->run([](DbSession& s) {
    // The trigger stops updates only; inserts still work. It stays in the database, so
    // storeCompositionText fails from then on too.
    s.customStatement(
        "CREATE TRIGGER \"no_reel_writes\" BEFORE UPDATE ON \"reels\" "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END",
        {});
  });
}

void EditorScreenFixture::addTestClip(const std::string& id, int toneHz) {
  const auto file = dir_ / (id + ".mp4");
  runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=2", "-f", "lavfi",
                 "-i", "sine=frequency=" + std::to_string(toneHz) + ":duration=2", "-c:v",
                 "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file.string()});
  addAsset(id, 2000, file.string());
}

EditorPlayerOptions EditorScreenFixture::mpvPlayers() {
  const auto clock = mainLoopTimerClock();
  EditorPlayerOptions players;
  players.preview.clock = clock;
  // The null output needs no sound device but still keeps playback at its normal speed.
  players.preview.makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"});
  players.videoLayers = mpvMediaPlayers(clock, {.audioOutput = "null"});
  players.audioClips = mpvMediaPlayers(clock, {.audioOutput = "null", .video = false});
  return players;
}

EditorUi EditorScreenFixture::ui() {
  EditorUi ui;
  // The callbacks hold this, so a state made with them must not outlive the fixture.
  ui.showMessage = [this](const std::string& text, bool error) {
    recorded_.messages.emplace_back(text, error);
  };
  ui.showExportDialog = [this](const Reel& reel) { recorded_.exports.push_back(reel); };
  ui.askRenderOptions = [this](const Reel& reel,
                               std::function<void(std::optional<RenderOptions>)> done) {
    recorded_.renderAsks.push_back(reel);
    // Answers before the call returns, so renderAnswer has to be set before the question is asked.
    done(recorded_.renderAnswer);
  };
  ui.navigate = [this](const std::string& to) { recorded_.navigations.push_back(to); };
  return ui;
}

EditorPlayerOptions EditorScreenFixture::fakePlayers() {
  EditorPlayerOptions players;
  players.preview.clock = clock_;
  players.preview.makePlayer = fakeMediaPlayers(clock_, media_);
  players.videoLayers = fakeMediaPlayers(clock_, media_);
  players.audioClips = fakeMediaPlayers(clock_, media_);
  return players;
}

std::unique_ptr<EditorScreenState> EditorScreenFixture::open(const std::string& reelId) {
  auto state = std::make_unique<EditorScreenState>(container(), "p1", reelId,
                                                   EditorRoutes{"/projects/p1", "/reel/" + reelId},
                                                   ui(), fakePlayers());
  state->start();
  // Any page but loading ends the wait, so callers check which one they got.
  EXPECT_TRUE(waitFor([&] { return state->page() != EditorPage::loading; }));
  return state;
}

bool EditorScreenFixture::waitFor(const std::function<bool()>& pred, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Each turn gives the main loop up to 5 ms of real time and then moves the manual clock by 10
    // ms. The timeout counts real time, and a predicate that already holds moves neither.
    runMainLoopUntil(pred, 5);
    clock_->advance(10);
  }
  return true;
}

void EditorScreenFixture::pump(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The extra second keeps waitFor's own limit from running out before the requested time has
  // passed.
  waitFor([&] { return std::chrono::steady_clock::now() > until; }, ms + 1000);
}

}  // namespace tandrel::testing
