// What the editor does with each position the preview player reports (about
// 30 a second while playing): the player's place to the timeline playhead,
// and the playlist comparison of every edit, on a reel of 300 segments.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "null_reel_store.h"

#include "preview/editor_playback_state.h"
#include "preview/editor_preview_sync.h"
#include "preview/preview_playlist.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

struct TransportReel {
  std::unique_ptr<TimelineController> controller;
  EditorPlaybackState state;
};

std::unique_ptr<TransportReel> transportReel() {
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
    if (i % 9 == 0) fx.holdMs = 300;
    settings[s.id] = fx;
  }
  reel.segments = std::move(segments);
  ReelComposition comp;
  comp.settingsBySegment = std::move(settings);
  comp.gaps = std::map<std::string, int64_t>{{"seg-0", 1500}};
  auto out = std::make_unique<TransportReel>();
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
  out->controller->effectiveLayout();
  return out;
}

// One reported position mapped to the playhead, cycling through the
// placements (curves, holds and plain ones).
void BM_PlayerPositionToPlayhead(benchmark::State& state) {
  const auto reel = transportReel();
  const TimelineLayout& layout = reel->controller->effectiveLayout();
  const std::size_t entries = layout.placements.size() + 1;
  std::size_t entry = 0;
  for (auto _ : state) {
    entry = entry + 37 < entries ? entry + 37 : (entry + 37) % entries;
    auto place = playerPlace(layout, entry, 1700, std::nullopt);
    benchmark::DoNotOptimize(place);
  }
}
BENCHMARK(BM_PlayerPositionToPlayhead);

// An edit that keeps the playlist: two equal lists of 300 entries.
void BM_PlaylistsEqual(benchmark::State& state) {
  const auto reel = transportReel();
  const auto a = buildPreviewPlaylist(reel->state);
  const auto b = a;
  for (auto _ : state) {
    benchmark::DoNotOptimize(playlistsEqual(a, &b));
  }
  state.counters["entries"] = static_cast<double>(a.size());
}
BENCHMARK(BM_PlaylistsEqual);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
