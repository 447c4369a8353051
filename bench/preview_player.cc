// Seeks and preloaded cuts of the preview player, timed to the frame in an
// offscreen OpenGL texture (EGL without a window; llvmpipe on machines
// without a GPU). 1080p H.264 with a keyframe every second, made by ffmpeg.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_offscreen_video.h"
#include "bench_wait.h"
#include "core/main_loop.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/mpv_render_context.h"
#include "preview/preview_player.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/video_output.h"

namespace tandrel {
namespace {

PreviewPlayerOptions silent(bool preload) {
  auto clock = mainLoopTimerClock();
  return {.preload = preload,
          .clock = clock,
          .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})};
}

// Seeks through the file, each timed until the frame at its target is in
// the texture: positions come from the media player, frames from the output.
void measureSeeks(benchmark::State& state, MediaPlayer& player, const int& frames,
                  const std::function<Task<void>(int64_t)>& seek) {
  std::vector<double> samples;
  int step = 0;
  for (auto _ : state) {
    const int64_t target = 500 + (int64_t{1370} * ++step) % 9000;
    const auto start = Clock::now();
    int framesAtPosition = -1;
    auto positions = player.positions().listen([&](const int64_t& us) {
      if (std::abs(us / 1000 - target) <= 40 && framesAtPosition < 0) framesAtPosition = frames;
    });
    detach(seek(target));
    runMainLoopUntil([&] { return framesAtPosition >= 0 && frames > framesAtPosition; }, 5000);
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
  }
  report(state, samples);
}

void BM_SeekToFrameInTexture(benchmark::State& state) {
  const auto clip = makeClip(mediaFolder() / "gop1s.mp4", "testsrc2");
  OffscreenVideo gl;
  PreviewPlayer player(silent(false));
  int frames = 0;
  gl.show(player.currentVideoOutput(), [&] { ++frames; });
  waitForTask(player.openSource(clip));
  measureSeeks(state, player.currentPlayer(), frames,
               [&](int64_t target) { return player.seekTo(target); });
}
BENCHMARK(BM_SeekToFrameInTexture)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The anchor: the same seeks on a bare media player, without the engine.
void BM_SeekAnchorMediaPlayer(benchmark::State& state) {
  const auto clip = makeClip(mediaFolder() / "gop1s.mp4", "testsrc2");
  OffscreenVideo gl;
  MpvMediaPlayer player(mainLoopTimerClock(), {.audioOutput = "null"});
  int frames = 0;
  gl.show(player.videoOutput(), [&] { ++frames; });
  waitForTask(openPausedAndWait(player, clip));
  measureSeeks(state, player, frames, [&](int64_t target) { return player.seek(target * 1000); });
}
BENCHMARK(BM_SeekAnchorMediaPlayer)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the position that reaches an entry's bound to the next entry's first
// frame in the texture, with that entry preloaded on the spare player. As a
// view does, the switch of players draws the new player's frame at once.
void BM_CutToPreloadedEntry(benchmark::State& state) {
  const auto first = makeClip(mediaFolder() / "gop1s.mp4", "testsrc2");
  const auto second = makeClip(mediaFolder() / "gop1s_b.mp4", "smptehdbars");
  OffscreenVideo gl;
  PreviewPlayer player(silent(true));
  std::vector<int> frames(2, 0);
  gl.show(player.videoOutput(0), [&] { ++frames[0]; });
  std::vector<double> samples;
  std::optional<Clock::time_point> bound;
  std::size_t next = 0;
  int framesAtBound = 0;
  // The engine hears the position that reaches the bound before this
  // benchmark's listener does, and switches players inside it.
  const auto reachBound = [&] {
    if (bound) return;
    bound = Clock::now();
    framesAtBound = frames[next];
  };
  auto switches = player.playerSwitches().listen([&] {
    reachBound();
    auto& output = player.currentVideoOutput();
    if (output.claimedBy(&gl)) gl.redraw(output);
  });
  for (auto _ : state) {
    waitForTask(player.loadPlaylist({{first, 1000, 2500, 1.0, 0}, {second, 5000, 5300, 1.0, 0}}));
    if (player.slotCount() < 2) {
      state.SkipWithError("no preload");
      return;
    }
    if (!player.videoOutput(1).claimedBy(&gl)) {
      gl.show(player.videoOutput(1), [&] { ++frames[1]; });
    }
    next = 1 - player.currentSlot();
    bound.reset();
    auto positions = player.player(player.currentSlot()).positions().listen([&](const int64_t& us) {
      if (us / 1000 >= 2500) reachBound();
    });
    runMainLoopUntil([&] { return bound && frames[next] > framesAtBound; }, 10000);
    if (bound) {
      samples.push_back(msSince(*bound));
      state.SetIterationTime(samples.back() / 1000);
    }
    waitForTask(player.stop());
  }
  report(state, samples);
}
BENCHMARK(BM_CutToPreloadedEntry)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Redraws of a paused 1080p frame into the texture at fit (argument 0) and
// with a zoomable preview at 200 % of fit (argument 1: libmpv's own zoom,
// "video-zoom" 1, is how the player view zooms its video). The zoom is one
// transform in the renderer, so both should draw about as fast.
void BM_RedrawZoomedFrame(benchmark::State& state) {
  const auto clip = makeClip(mediaFolder() / "gop1s.mp4", "testsrc2");
  OffscreenVideo gl;
  PreviewPlayer player(silent(false));
  int frames = 0;
  gl.show(player.currentVideoOutput(), [&] { ++frames; });
  waitForTask(player.openSource(clip, 2000));
  if (state.range(0) != 0) {
    waitForTask(player.currentPlayer().setProperty("video-zoom", "1"));
    waitForTask(player.currentPlayer().setProperty("video-pan-x", "0.1"));
  }
  runMainLoopUntil([&] { return frames > 0; }, 5000);
  runMainLoopUntil([] { return false; }, 200);
  for (auto _ : state) gl.redraw(player.currentVideoOutput());
  state.counters["redraws_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RedrawZoomedFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

TANDREL_BENCHMARK_MAIN()
