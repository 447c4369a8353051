// The levels the editor's meters show, computed at every rebuild (about
// every 33 ms while playing): a reel of 300 segments, 50 audio clips and 20
// overlay videos with their envelopes loaded, and one master meter paint.
#include <benchmark/benchmark.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "null_reel_store.h"

#include "audio/ui/level_meter.h"
#include "audio/waveform_data.h"
#include "timeline/mixer_levels.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Owns the controller and the envelopes together, because the benchmark holds references into the
// one and pointers into the other for as long as its loop runs.
struct MeteredReel {
  std::unique_ptr<TimelineController> controller;
  std::map<std::string, WaveformData> waveforms;
  int64_t middleMs = 0;
};

// Every path that a segment, overlay video or audio clip leads to must also be a key in waveforms.
// The remainders used for the names (7 assets, 5 videos, 3 audio files) therefore have to match
// the loops that fill the map at the end.
std::unique_ptr<MeteredReel> meteredReel() {
  auto out = std::make_unique<MeteredReel>();
  Reel reel;
  reel.id = "reel";
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 300; ++i) {
    ReelSegment s;
    s.id = "seg-" + std::to_string(i);
    s.assetId = "asset-" + std::to_string(i % 7);
    s.startMs = int64_t{1000} * (i % 40);
    s.endMs = s.startMs + 2500;
    segments.push_back(s);
  }
  reel.segments = std::move(segments);
  ReelComposition comp;
  comp.audioMix.ducking = true;
  std::vector<Track> tracks;
  // The pans are 0, -0.2, -0.4 and -0.6, so the tracks do not share one left and right balance.
  for (int i = 0; i < 4; ++i)
    tracks.push_back({.id = "a" + std::to_string(i), .kind = TrackKind::audio, .pan = -0.2 * i});
  for (int i = 0; i < 2; ++i)
    tracks.push_back({.id = "v" + std::to_string(i), .kind = TrackKind::video});
  comp.tracks = tracks;
  std::vector<VideoClip> videos;
  for (int i = 0; i < 20; ++i) {
    VideoClip v;
    v.id = "v" + std::to_string(i);
    v.trackId = "v" + std::to_string(i % 2);
    v.path = "/m/v" + std::to_string(i % 5) + ".mp4";
    // A clip lasts 10 s longer than the distance to the next start, so neighbours overlap: clip 0
    // ends at 40,000 and clip 1 starts at 30,000. They alternate between the two tracks, which
    // keeps clips on one track apart.
    v.start = int64_t{30000} * i;
    v.duration = 40000;
    videos.push_back(v);
  }
  comp.videos = std::move(videos);
  std::vector<AudioClip> audio;
  for (int i = 0; i < 50; ++i) {
    AudioClip a;
    a.id = "a" + std::to_string(i);
    a.trackId = "a" + std::to_string(i % 4);
    a.path = "/m/a" + std::to_string(i % 3) + ".mp3";
    // Every third clip is a voice-over; of the rest, odd ones are music and even ones effects.
    // Clips 0 to 5 are voice-over, music, effect, voice-over, effect, music, so voice and music
    // sound together while ducking is on.
    a.role = i % 3 == 0 ? AudioRole::voiceOver : (i % 2 ? AudioRole::music : AudioRole::sfx);
    // The long duration against a 12 s step piles the clips up: at 375,000 ms, clips 0 to 31 are
    // all running.
    a.start = int64_t{12000} * i;
    a.duration = 400000;
    a.fadeIn = 500;
    a.volumeKeyframes = std::vector<VolumeKeyframe>{{0, 0.5}, {2000, 1.0}, {9000, 0.8}};
    audio.push_back(a);
  }
  comp.audioClips = std::move(audio);
  out->controller = std::make_unique<TimelineController>(
      std::make_shared<NullReelStore>(), EditorSnapshot{std::move(reel), std::move(comp)});
  // Ten minutes of envelope for every file.
  std::vector<uint8_t> peaks(30000);
  // 37 is odd, so the peaks pass through all 256 byte values before they repeat: 0, 37, 74 and so
  // on, with index 7 wrapping from 259 to 3.
  for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<uint8_t>((i * 37) % 256);
  for (int i = 0; i < 7; ++i)
    out->waveforms["/m/asset-" + std::to_string(i) + ".mp4"] = {50, peaks};
  for (int i = 0; i < 5; ++i) out->waveforms["/m/v" + std::to_string(i) + ".mp4"] = {50, peaks};
  for (int i = 0; i < 3; ++i) out->waveforms["/m/a" + std::to_string(i) + ".mp3"] = {50, peaks};
  out->middleMs = out->controller->effectiveLayout().mainEnd() / 2;
  return out;
}

void BM_ComputeMixerLevels(benchmark::State& state) {
  const auto reel = meteredReel();
  // Turns an asset id into the same "/m/asset-N.mp4" form the envelopes are stored under.
  const AssetPathLookup pathOf = [](const std::string& id) -> std::optional<std::string> {
    return "/m/" + id + ".mp4";
  };
  // The pointer leads into the map itself, so the map must not change or go away while levels are
  // computed. A path without an envelope gives null.
  const WaveformLookup waveformOf = [&](const std::string& path) -> const WaveformData* {
    const auto found = reel->waveforms.find(path);
    return found == reel->waveforms.end() ? nullptr : &found->second;
  };
  const ReelComposition& composition = reel->controller->effectiveComposition();
  const TimelineLayout& layout = reel->controller->effectiveLayout();
  int64_t t = reel->middleMs;
  for (auto _ : state) {
    auto levels = computeMixerLevels(composition, pathOf, t, layout, waveformOf);
    benchmark::DoNotOptimize(levels);
    t += 33;
  }
}
BENCHMARK(BM_ComputeMixerLevels)->Unit(benchmark::kMicrosecond);

void BM_MasterMeterPaint(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 46, 300);
  auto cr = Cairo::Context::create(surface);
  LevelMeterPainter painter;
  painter.showScale = true;
  painter.level = {0.7, 0.5, 0.3, 0.2};
  painter.holdLeft = 0.9;
  painter.holdRight = 0.6;
  for (auto _ : state) {
    // Level and holds are set before the loop, and the surface is reused without clearing, so
    // neither setup nor allocation of the surface is timed.
    painter.paint(cr, 46, 300);
    surface->flush();
  }
}
BENCHMARK(BM_MasterMeterPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
