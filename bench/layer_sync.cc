// One steady-state synchronisation of the overlay and audio clip players:
// 4 video layers and 6 audio clips open and playing, nothing to open, the
// playhead moving with the wall clock. Real libmpv cores (silent audio
// output) on a small clip made by ffmpeg.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_main.h"
#include "core/main_loop.h"
#include "preview/audio_clip_players.h"
#include "preview/mpv_media_player.h"
#include "preview/video_layer_players.h"
#include "timeline/overlay_items.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

using Clock = std::chrono::steady_clock;

std::string makeClip() {
  const auto folder = std::filesystem::temp_directory_path() / "tandrel-bench-layer-sync";
  std::filesystem::create_directories(folder);
  const auto file = folder / "clip.mp4";
  if (!std::filesystem::exists(file)) {
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=60 -f lavfi -i "
        "sine=frequency=440:duration=60 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" +
        file.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
  }
  return file.string();
}

bool finished(const Task<void>& task) { return !task.valid() || task.done(); }

void BM_SteadyStateSync(benchmark::State& bench) {
  const auto clip = makeClip();
  auto clock = mainLoopTimerClock();
  VideoLayerPlayers video(mpvMediaPlayers(clock, {.audioOutput = "null"}));
  AudioClipPlayers audio(mpvMediaPlayers(clock, {.audioOutput = "null", .video = false}));
  std::vector<VideoClip> layers;
  for (int i = 0; i < 4; ++i) {
    VideoClip item;
    item.id = "v" + std::to_string(i);
    item.path = clip;
    item.duration = 60000;
    item.volume = 0.5;
    layers.push_back(item);
  }
  std::vector<AudioClip> sounds;
  for (int i = 0; i < 6; ++i) {
    AudioClip item;
    item.id = "a" + std::to_string(i);
    item.path = clip;
    item.duration = 60000;
    item.volume = 0.5;
    sounds.push_back(item);
  }
  const auto none = [](const AudioClip&) { return std::optional<ProcessedAudio>(); };
  const auto start = Clock::now();
  const auto playhead = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  // Yields the time the two calls took on this thread until each run
  // ended or first waited for a reply of libmpv, and whether one waited.
  const auto syncBoth = [&](bool playing) {
    const auto begin = Clock::now();
    auto first = video.sync(layers, playhead(), {}, {}, {}, playing);
    auto second = audio.sync(sounds, playhead(), {}, {}, {}, playing, false, none);
    const double callSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const bool waited = !finished(first) || !finished(second);
    runMainLoopUntil([&] { return finished(first) && finished(second); }, 20000);
    return std::make_pair(callSeconds, waited);
  };
  syncBoth(false);
  syncBoth(true);
  // Let the players settle into step.
  for (int i = 0; i < 40; ++i) {
    syncBoth(true);
    runMainLoopUntil([] { return false; }, 50);
  }
  // Time on the main loop: the calls up to the end of each run, or up to
  // its first wait for a reply of libmpv (a rate nudge or a seek; the loop
  // is free while it waits). "waited" is the share of rounds in which a run
  // waited, "wall_ms" the mean time until both runs ended.
  double waited = 0;
  double wallMs = 0;
  for (auto _ : bench) {
    const auto begin = Clock::now();
    const auto [seconds, wait] = syncBoth(true);
    bench.SetIterationTime(seconds);
    waited += wait ? 1 : 0;
    wallMs += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    runMainLoopUntil([] { return false; }, 30);
  }
  bench.counters["waited"] = waited / double(bench.iterations());
  bench.counters["wall_ms"] = wallMs / double(bench.iterations());
  video.dispose();
  audio.dispose();
}
BENCHMARK(BM_SteadyStateSync)
    ->Iterations(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

TANDREL_BENCHMARK_MAIN()
