// One build of the preview compositor's scene at a time of a busy reel: 12
// tracks, 120 overlay videos (20 covering the time), 6 effect clips and a
// transition under way. The editor rebuilds on every playhead move.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "null_reel_store.h"

#include "core/db/row_records.h"
#include "preview/preview_compositor.h"
#include "preview/video_output.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Times PreviewCompositor::build for one fixed moment of a crowded reel. busyReel fills a reel and
// its composition, hands both to a TimelineController and picks the moment from that controller's
// layout; BM_BuildCompositorScene then points a compositor at the result and builds the same scene
// again and again. The compositor is given raw pointers into the BusyReel, so the reel has to
// outlive it. The asset map stays empty.
struct BusyReel {
  std::unique_ptr<TimelineController> controller;
  MediaAssetMap assets;
  VideoOutput main{nullptr};
  VideoOutput layer{nullptr};
  int64_t timeMs = 0;
};

std::unique_ptr<BusyReel> busyReel() {
  Reel reel;
  reel.id = "reel";
  std::vector<ReelSegment> segments;
  std::map<std::string, SegmentSettings> settings;
  for (int i = 0; i < 40; ++i) {
    ReelSegment s;
    s.id = "seg-" + std::to_string(i);
    s.assetId = "asset";
    s.startMs = 0;
    s.endMs = 3000;
    segments.push_back(s);
    SegmentSettings fx;
    fx.transition = TransitionType::circleOpen;
    fx.transitionMs = 600;
    settings[s.id] = fx;
  }
  reel.segments = std::move(segments);
  ReelComposition comp;
  comp.settingsBySegment = std::move(settings);
  std::vector<Track> tracks;
  for (int i = 0; i < 10; ++i) {
    tracks.push_back({.id = "v" + std::to_string(i), .kind = TrackKind::video});
  }
  // fx1 lands between v3 and v4, while fx2 goes after v9, so one effect track sits among the video
  // tracks and the other ends the list.
  tracks.insert(tracks.begin() + 4, Track{.id = "fx1", .kind = TrackKind::effect});
  tracks.push_back({.id = "fx2", .kind = TrackKind::effect});
  comp.tracks = std::move(tracks);
  std::vector<VideoClip> videos;
  for (int i = 0; i < 120; ++i) {
    VideoClip v;
    v.id = "v" + std::to_string(i);
    // Twelve clips go to each video track. Of the first 20, two share a track over the same time,
    // such as clips v0 and v10 on track v0.
    v.trackId = "v" + std::to_string(i % 10);
    v.path = "/m/v.mp4";
    // The first 20 cover the middle of the reel; the rest lie elsewhere.
    v.start = i < 20 ? 0 : int64_t{100'000} + int64_t{1000} * i;
    v.duration = i < 20 ? 200'000 : 800;
    v.x = 0.2 + 0.03 * (i % 20);
    v.rotation = i % 7;
    videos.push_back(v);
  }
  comp.videos = std::move(videos);
  const EffectType types[] = {EffectType::glitch, EffectType::blur,  EffectType::vignette,
                              EffectType::sepia,  EffectType::flash, EffectType::letterbox};
  std::vector<EffectClip> effects;
  for (int i = 0; i < 6; ++i) {
    // Odd indexes (blur, sepia, letterbox) go to fx1 and even ones (glitch, vignette, flash) to
    // fx2. All six span 0 to 200 s.
    effects.push_back({.id = "e" + std::to_string(i),
                       .trackId = i % 2 ? "fx1" : "fx2",
                       .type = types[i],
                       .start = 0,
                       .duration = 200'000,
                       .intensity = 0.5});
  }
  comp.effects = std::move(effects);

  auto out = std::make_unique<BusyReel>();
  out->controller = std::make_unique<TimelineController>(
      std::make_shared<NullReelStore>(), EditorSnapshot{std::move(reel), std::move(comp)});
  // Inside the transition into the 20th segment.
  const auto& placements = out->controller->effectiveLayout().placements;
  // The 300 ms are half of the 600 ms transition set on each segment above.
  out->timeMs = placements[20].startMs + 300;
  return out;
}

void BM_BuildCompositorScene(benchmark::State& state) {
  const auto reel = busyReel();
  PreviewCompositor compositor;
  compositor.controller = reel->controller.get();
  compositor.mainVideoOutput = &reel->main;
  compositor.assets = &reel->assets;
  compositor.timeMs = reel->timeMs;
  VideoOutput* layer = &reel->layer;
  // Every overlay gets the same output, whatever id is asked for.
  compositor.layerPlayers = [layer](const std::string&) { return layer; };
  for (auto _ : state) {
    auto scene = compositor.build({360, 640});
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_BuildCompositorScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
