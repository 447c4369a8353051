// The editor's keys on a long reel (200 segments cut from a 1080p clip made
// by ffmpeg, 2,000 caption lines, libmpv players, the preview drawn into an
// offscreen OpenGL texture): a key that does not seek, a frame step to its
// frame in the texture against a bare PreviewPlayer::seekTo, a 4x shuttle
// for 3 s, and the last skim position after fast hovering.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_offscreen_video.h"
#include "bench_saved_reel.h"
#include "bench_wait.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/reel_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/subscription.h"
#include "core/timer_clock.h"
#include "core/uuid.h"
#include "editor/editor_screen_state.h"
#include "long_reel.h"
#include "preview/mpv_media_player.h"
#include "preview/preview_player.h"
#include "timeline/editor_snapshot.h"
#include "timeline/reel_records.h"
#include "timeline/repository_reel_store.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

// ---- the editor's keys on the open reel

// The long reel's 200 segments cut from a 10-second 1080p clip, with the
// composition's captions and texts (its overlay files do not exist), open
// in the editor with libmpv players; the preview's current output is drawn
// into the texture.
class OpenEditor {
 public:
  static OpenEditor& get() {
    static OpenEditor editor;
    return editor;
  }

  EditorScreenState& state() { return *state_; }
  int frames() const { return frames_; }
  const std::string& clip() const { return clip_; }
  std::function<void()> action(const std::string& id) { return actions_.at(id); }
  // Runs the main loop until no preview seek loads and a frame newer than
  // `after` is in the texture (or only the first when frameWanted is false).
  bool waitForFrame(int after, int timeoutMs = 5000) {
    return runMainLoopUntil(
        [&] {
          drawEveryOutput();
          return !state_->playback().seekPending() && frames_ > after;
        },
        timeoutMs);
  }

 private:
  OpenEditor() {
    dir_ = std::filesystem::temp_directory_path() / ("bench-editor-keys-" + newUuidV4());
    std::filesystem::create_directories(dir_);
    clip_ = makeClip(mediaFolder() / "gop1s.mp4", "testsrc2");
    db_ = AppDatabase::open(dir_ / "tandrel.sqlite");
    db_->run([this](DbSession& s) {
      const DateTime now = DateTime::now();
      s.insert(Project{"p", "Bench", dir_.string(), "local", now, now});
      MediaAsset asset;
      asset.id = "a";
      asset.projectId = "p";
      asset.sourceType = "local";
      asset.sourceRef = asset.localPath = clip_;
      asset.title = "Clip";
      asset.durationMs = 10000;
      asset.width = 1920;
      asset.height = 1080;
      asset.createdAt = now;
      s.insert(asset);
      s.insert(reelsInsert("r", "p", "Reel", "portrait9x16", "center", now, now));
    });
    ReelComposition composition = longReel();
    composition.videos = {};
    composition.audioClips = {};
    auto store = std::make_shared<RepositoryReelStore>(std::make_shared<ReelRepository>(db_));
    auto answer = std::make_shared<std::optional<Result<void>>>();
    saveSnapshot(*store,
                 std::make_shared<const EditorSnapshot>(
                     EditorSnapshot{longReelRow([](int i) {
                                      return std::pair{std::string("a"), (i % 9) * 1000};
                                    }),
                                    composition}),
                 [answer](Result<void> r) { answer->emplace(r); });
    if (!runMainLoopUntil([&] { return answer->has_value(); }, 20000) || !(*answer)->ok()) {
      throw std::runtime_error("reel not saved");
    }

    AppPaths paths(dir_, dir_ / "work");
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(paths),
        databaseProvider.overrideWithValue(db_),
        messengerProvider.overrideWithValue(&messenger_),
        toolLocatorProvider.overrideWithValue(locator),
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            std::make_shared<const HttpClient>(), paths.modelsDir(), "https://127.0.0.1:9/r")),
    });
    const auto clock = mainLoopTimerClock();
    EditorPlayerOptions players;
    players.preview.clock = clock;
    players.preview.makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"});
    players.videoLayers = mpvMediaPlayers(clock, {.audioOutput = "null"});
    players.audioClips = mpvMediaPlayers(clock, {.audioOutput = "null", .video = false});
    state_ = std::make_unique<EditorScreenState>(*container_, "p", "r", EditorRoutes{}, EditorUi{},
                                                 std::move(players));
    // libmpv renders only into an output claimed before the video is loaded.
    drawEveryOutput();
    state_->start();
    if (!runMainLoopUntil(
            [&] {
              return state_->page() == EditorPage::editor && state_->previewPlayer().playlist() &&
                     !state_->playback().seekPending();
            },
            20000)) {
      throw std::runtime_error("the editor did not open the reel");
    }
    drawEveryOutput();
    // As a view does, the player that takes over is drawn at once.
    switches_ = state_->previewPlayer().playerSwitches().listen([this] {
      auto& output = state_->previewPlayer().currentVideoOutput();
      if (output.claimedBy(&gl_)) gl_.redraw(output);
    });
    for (const auto& [id, handler] : state_->commandActions()) actions_[id] = handler;
  }

  // The preloading player makes its second media player later.
  void drawEveryOutput() {
    PreviewPlayer& player = state_->previewPlayer();
    for (std::size_t slot = 0; slot < player.slotCount(); ++slot) {
      if (!player.videoOutput(slot).claimedBy(&gl_)) {
        gl_.show(player.videoOutput(slot), [this] { ++frames_; });
      }
    }
  }

  std::filesystem::path dir_;
  std::string clip_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  std::optional<Container> container_;
  OffscreenVideo gl_;
  std::unique_ptr<EditorScreenState> state_;
  std::map<std::string, std::function<void()>> actions_;
  int frames_ = 0;
  Subscription switches_;
};

// The main loop's share of a key that does not seek, by argument: toggling
// a marker (on, then off), undoing a marker, setting the in mark, changing
// the tool.
void BM_KeyWithoutSeek(benchmark::State& state) {
  OpenEditor& editor = OpenEditor::get();
  editor.state().seekPreview(50'000, false);
  editor.waitForFrame(-1);
  const std::vector<std::vector<std::string>> keys{{"timeline.marker"},
                                                   {"edit.undo", "timeline.marker"},
                                                   {"play.markIn"},
                                                   {"tool.blade", "tool.select"}};
  const auto& mine = keys.at(static_cast<std::size_t>(state.range(0)));
  std::vector<double> samples;
  for (auto _ : state) {
    // The first key of a pair is timed; the second sets up the next turn.
    const auto action = editor.action(mine[0]);
    const auto start = std::chrono::steady_clock::now();
    action();
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
    if (mine.size() > 1) editor.action(mine[1])();
    // What the key set off afterwards runs outside the measure.
    runMainLoopUntil([] { return false; }, 2);
  }
  report(state, samples);
}
BENCHMARK(BM_KeyWithoutSeek)
    ->DenseRange(0, 3)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A frame step ("play.nextFrame") timed until the preview loaded and drew
// the new frame into the texture.
void BM_FrameStepToTexture(benchmark::State& state) {
  OpenEditor& editor = OpenEditor::get();
  EditorScreenState& s = editor.state();
  s.seekPreview(30'000, false);
  editor.waitForFrame(-1);
  const auto step = editor.action("play.nextFrame");
  std::vector<double> samples;
  for (auto _ : state) {
    const int before = editor.frames();
    const auto start = std::chrono::steady_clock::now();
    step();
    if (!editor.waitForFrame(before)) state.SkipWithError("no frame");
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
  }
  report(state, samples);
}
BENCHMARK(BM_FrameStepToTexture)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The anchor in the same run: PreviewPlayer::seekTo by one frame on the
// same clip, until the frame is in the texture.
void BM_FrameStepAnchorSeekTo(benchmark::State& state) {
  OpenEditor& editor = OpenEditor::get();
  OffscreenVideo gl;
  auto clock = mainLoopTimerClock();
  PreviewPlayer player(
      {.clock = clock, .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})});
  int frames = 0;
  gl.show(player.currentVideoOutput(), [&] { ++frames; });
  waitForTask(player.openSource(editor.clip(), 3000));
  runMainLoopUntil([&] { return frames > 0; }, 5000);
  std::vector<double> samples;
  int64_t at = 3000;
  for (auto _ : state) {
    const int before = frames;
    const auto start = std::chrono::steady_clock::now();
    at += 33;
    waitForTask(player.seekTo(at));
    if (!runMainLoopUntil([&] { return frames > before; }, 5000)) state.SkipWithError("no frame");
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
  }
  report(state, samples);
  waitForTask(player.dispose());
}
BENCHMARK(BM_FrameStepAnchorSeekTo)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 4× shuttle from the start for 3 s: where the playhead ends (12 s
// expected) and the most preview seeks loading at once.
void BM_ShuttleFourTimesForThreeSeconds(benchmark::State& state) {
  OpenEditor& editor = OpenEditor::get();
  EditorScreenState& s = editor.state();
  for (auto _ : state) {
    s.seekPreview(0, false);
    editor.waitForFrame(-1);
    int most = 0;
    const auto start = std::chrono::steady_clock::now();
    s.startShuttle(4);
    runMainLoopUntil(
        [&] {
          most = std::max(most, *s.playback().seeksInFlight);
          return msSince(start) >= 3000;
        },
        4000);
    const int64_t playhead = s.playheadMs();
    s.stopPlayback();
    editor.waitForFrame(-1);
    state.counters["playhead_ms"] = static_cast<double>(playhead);
    state.counters["off_by_ms"] = static_cast<double>(std::abs(playhead - 12'000));
    state.counters["most_seeks_loading"] = most;
  }
}
BENCHMARK(BM_ShuttleFourTimesForThreeSeconds)->Iterations(3)->Unit(benchmark::kMillisecond);

// Hovering 100 positions, one per main-loop turn, then the time from the
// last one until its frame is in the texture.
void BM_SkimLastPositionShows(benchmark::State& state) {
  OpenEditor& editor = OpenEditor::get();
  EditorScreenState& s = editor.state();
  std::vector<double> samples;
  int round = 0;
  for (auto _ : state) {
    const int64_t base = 20'000 + int64_t(round++ % 5) * 10'000;
    for (int i = 0; i < 100; ++i) {
      s.skimTo(base + int64_t{53} * i);
      g_main_context_iteration(nullptr, FALSE);
    }
    const int before = editor.frames();
    const auto start = std::chrono::steady_clock::now();
    if (!editor.waitForFrame(before)) state.SkipWithError("no frame");
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
    s.skimTo(std::nullopt);
    editor.waitForFrame(-1);
  }
  report(state, samples);
}
BENCHMARK(BM_SkimLastPositionShows)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

TANDREL_BENCHMARK_MAIN()
