// What a seek of the editor's preview computes before anything reaches a
// player: the playlist, where to load it and the layers beside the main
// sequence, on a reel of 300 segments, 100 overlay videos and 50 audio clips.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "null_reel_store.h"

#include "preview/editor_playback_state.h"
#include "preview/preview_layers.h"
#include "preview/preview_playlist.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

struct EditorReel {
  std::unique_ptr<TimelineController> controller;
  EditorPlaybackState state;
  int64_t middleMs = 0;
};

std::unique_ptr<EditorReel> editorReel() {
  Reel reel;
  reel.id = "reel";
  std::vector<ReelSegment> segments;
  std::map<std::string, SegmentSettings> settings;
  const SpeedCurve curves[] = {SpeedCurve::none, SpeedCurve::montage, SpeedCurve::hero};
  for (int i = 0; i < 300; ++i) {
    ReelSegment s;
    s.id = "seg-" + std::to_string(i);
    s.assetId = "asset-" + std::to_string(i % 7);
    s.startMs = int64_t{1000} * (i % 40);
    s.endMs = s.startMs + 2500;
    segments.push_back(s);
    SegmentSettings fx;
    fx.speedCurve = curves[i % 3];
    if (i % 4 == 1) fx.transition = TransitionType::dissolve;
    if (i % 10 == 0) fx.voiceEffect = {VoicePreset::robot, 0.5};
    if (i % 9 == 0) fx.holdMs = 300;
    settings[s.id] = fx;
  }
  reel.segments = std::move(segments);
  ReelComposition comp;
  comp.settingsBySegment = std::move(settings);
  comp.gaps = std::map<std::string, int64_t>{{"seg-0", 1500}, {"seg-150", 800}};
  comp.audioMix.ducking = true;
  std::vector<VideoClip> videos;
  for (int i = 0; i < 100; ++i) {
    VideoClip v;
    v.id = "v" + std::to_string(i);
    v.path = "/m/v" + std::to_string(i % 5) + ".mp4";
    v.start = int64_t{6000} * i;
    v.duration = 3000;
    if (i % 8 == 0) v.voiceEffect = {VoicePreset::deep, 0.5};
    if (i % 6 == 0) v.backgroundMatte = BackgroundMatte{"/m/matte.mp4", 0, 5000};
    videos.push_back(v);
  }
  comp.videos = std::move(videos);
  std::vector<AudioClip> audio;
  for (int i = 0; i < 50; ++i) {
    AudioClip a;
    a.id = "a" + std::to_string(i);
    a.path = "/m/a" + std::to_string(i % 3) + ".mp3";
    a.role = i % 2 ? AudioRole::music : AudioRole::sfx;
    a.start = int64_t{12000} * i;
    a.duration = 10000;
    audio.push_back(a);
  }
  comp.audioClips = std::move(audio);

  auto out = std::make_unique<EditorReel>();
  out->controller = std::make_unique<TimelineController>(
      std::make_shared<NullReelStore>(), EditorSnapshot{std::move(reel), std::move(comp)});
  MediaAssets assets;
  for (int i = 0; i < 7; ++i) {
    MediaAsset asset;
    asset.id = "asset-" + std::to_string(i);
    asset.localPath = "/m/" + asset.id + ".mp4";
    assets[asset.id] = asset;
  }
  out->state.timeline = out->controller.get();
  out->state.assets = std::make_shared<const MediaAssets>(std::move(assets));
  out->state.layerSyncs.video = [](VideoLayerRequest r) { benchmark::DoNotOptimize(r); };
  out->state.layerSyncs.audio = [](AudioLayerRequest r) { benchmark::DoNotOptimize(r); };
  // The controller computes its layout once; a seek reads the cached one.
  out->middleMs = out->controller->effectiveLayout().mainEnd() / 2;
  out->state.playheadMs = out->middleMs;
  return out;
}

void BM_SeekPlanning(benchmark::State& state) {
  const auto reel = editorReel();
  for (auto _ : state) {
    auto plan = planPreviewSeek(reel->state, reel->middleMs);
    auto layers = planPreviewLayers(reel->state);
    benchmark::DoNotOptimize(plan);
    benchmark::DoNotOptimize(layers);
  }
}
BENCHMARK(BM_SeekPlanning)->Unit(benchmark::kMicrosecond);

void BM_BuildPreviewPlaylist(benchmark::State& state) {
  const auto reel = editorReel();
  for (auto _ : state) {
    auto playlist = buildPreviewPlaylist(reel->state);
    benchmark::DoNotOptimize(playlist);
  }
}
BENCHMARK(BM_BuildPreviewPlaylist)->Unit(benchmark::kMicrosecond);

void BM_SyncPreviewLayers(benchmark::State& state) {
  const auto reel = editorReel();
  for (auto _ : state) syncPreviewLayers(reel->state);
}
BENCHMARK(BM_SyncPreviewLayers)->Unit(benchmark::kMicrosecond);

// The first sync after an edit or an asset change, which makes the layer
// lists again (the sync above shares them between times).
void BM_SyncPreviewLayersAfterAnEdit(benchmark::State& state) {
  const auto reel = editorReel();
  for (auto _ : state) {
    reel->state.layerLists.reset();
    syncPreviewLayers(reel->state);
  }
}
BENCHMARK(BM_SyncPreviewLayersAfterAnEdit)->Unit(benchmark::kMicrosecond);

// The first sync after a commit that changed only a text overlay: the lists
// are kept. The commit and the layout after it (which the editor's other
// listeners ask for too) are not timed.
void BM_SyncPreviewLayersAfterATextEdit(benchmark::State& state) {
  const auto reel = editorReel();
  TimelineController& controller = *reel->controller;
  TextOverlay text;
  text.id = "t";
  text.end = 1000;
  int step = 0;
  syncPreviewLayers(reel->state);
  for (auto _ : state) {
    state.PauseTiming();
    ReelComposition next = controller.composition();
    text.x = 0.1 + 0.001 * (++step % 500);
    next.texts = SharedList<TextOverlay>({text});
    controller.commit(std::move(next));
    benchmark::DoNotOptimize(controller.effectiveLayout().mainEnd());
    state.ResumeTiming();
    syncPreviewLayers(reel->state);
  }
}
BENCHMARK(BM_SyncPreviewLayersAfterATextEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
