/*
 * Runs the preview's player classes against real libmpv players, on a short clip that FFmpeg makes
 * in a temporary folder. The tests cover a refused audio filter, an overlay that keeps up with a
 * moving playhead, and players for sound alone. The players work on the main loop's clock, so a
 * test has to run that loop to get anywhere, through awaitOnMainLoop or runMainLoopUntil. Timing
 * here is real time, hence the tolerances and time limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/voice_effect.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/audio_clip_players.h"
#include "preview/mpv_media_player.h"
#include "preview/player_audio_filter.h"
#include "preview/video_layer_players.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "task_outcome.h"
#include "timeline/overlay_items.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

using testing::awaitOnMainLoop;

using testing::expectOk;

// A 3-second 160x90 clip at 25 fps with a tone.
std::string makeClip(const std::filesystem::path& folder) {
  const auto file = folder / "clip.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=3", "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v", "libx264",
                          "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file.string()});
  return file.string();
}

// A libmpv media player that counts the raw commands it passes on.
class CountingPlayer final : public MediaPlayer {
 public:
  CountingPlayer()
      : MediaPlayer(mainLoopTimerClock()),
        inner(std::make_unique<MpvMediaPlayer>(mainLoopTimerClock(),
                                               MpvMediaPlayerConfig{.audioOutput = "null"})) {}

  Task<void> open(std::string path, bool play) override { return inner->open(path, play); }
  Task<void> play() override { return inner->play(); }
  Task<void> pause() override { return inner->pause(); }
  Task<void> seek(int64_t positionUs) override { return inner->seek(positionUs); }
  Task<void> setRate(double rate) override { return inner->setRate(rate); }
  Task<void> setVolume(double volume) override { return inner->setVolume(volume); }
  Task<void> setProperty(std::string name, std::string value) override {
    return inner->setProperty(std::move(name), std::move(value));
  }
  Task<std::string> getProperty(std::string name) override {
    return inner->getProperty(std::move(name));
  }
  Task<void> command(std::vector<std::string> args) override {
    // Counted before it is passed on, so a command that fails counts too.
    ++commands;
    return inner->command(std::move(args));
  }
  bool backedByLibmpv() const override { return true; }
  Task<void> dispose() override { return inner->dispose(); }
  VideoOutput& videoOutput() override { return inner->videoOutput(); }

  // The forwarded calls act on this player, so its state and errors gather here and the tests read
  // them through inner, not from the wrapper.
  std::unique_ptr<MpvMediaPlayer> inner;
  int commands = 0;
};

std::string readProperty(MediaPlayer& player, const std::string& name) {
  std::string value;
  // The lambda is a coroutine and so takes parameters instead of captures: parameters live in the
  // coroutine's frame, while captures would go with the temporary lambda. The references are fine
  // because this function waits for the task to end before its locals go.
  expectOk(
      awaitOnMainLoop([](MediaPlayer& player, std::string name, std::string& value) -> Task<void> {
        value = co_await player.getProperty(name);
      }(player, name, value)));
  return value;
}

bool applied(Task<bool> apply) {
  // Stays false if the task fails before it has a result.
  bool result = false;
  expectOk(awaitOnMainLoop([](Task<bool> apply, bool& result) -> Task<void> {
    result = co_await apply;
  }(std::move(apply), result)));
  return result;
}

TEST(PlayerAudioFilterMpv, AValidFilterHoldsAndARefusedOneIsNeverSentAgain) {
  testing::TempDir dir;
  const auto clip = makeClip(dir.path());
  CountingPlayer first;
  CountingPlayer second;
  // Opened through inner, past the wrapper, so commands sent while opening stay out of the count.
  expectOk(awaitOnMainLoop(openPausedAndWait(*first.inner, clip)));
  expectOk(awaitOnMainLoop(openPausedAndWait(*second.inner, clip)));

  EXPECT_TRUE(applied(setPlayerAudioFilter(first, {VoicePreset::cave, 0.5}, 0.5)));
  // Reads the filter chain back from mpv itself, which shows that the player holds it and not just
  // that it was sent. The effect appears as aecho, the last argument as pan.
  const auto af = readProperty(first, "af");
  EXPECT_NE(af.find("aecho"), std::string::npos) << af;
  EXPECT_NE(af.find("pan"), std::string::npos) << af;
  EXPECT_EQ(first.inner->errors(), std::vector<std::string>{});

  const std::string broken = "lavfi=[nosuchfilter=1]";
  EXPECT_FALSE(applied(applyPlayerAudioFilter(first, broken)));
  EXPECT_TRUE(refusedAudioFilters().contains(broken));
  EXPECT_EQ(readProperty(first, "af"), "") << "the player plays without a filter";
  // mpv logs the failed chain; those lines are the expected ones.
  const auto errors = first.inner->errors();
  ASSERT_FALSE(errors.empty());
  for (const auto& line : errors) {
    EXPECT_TRUE(line.find("filter") != std::string::npos ||
                line.find("nosuchfilter") != std::string::npos)
        << line;
  }

  // Refused texts are remembered for all players together, not for each one. The second player has
  // never seen the broken text, yet it must give false without a command and without an error in
  // its own log.
  const int sent = second.commands;
  EXPECT_FALSE(applied(applyPlayerAudioFilter(second, broken)));
  EXPECT_FALSE(applied(applyPlayerAudioFilter(first, broken)));
  EXPECT_EQ(second.commands, sent);
  EXPECT_EQ(second.inner->errors(), std::vector<std::string>{});

  // Playback goes on after the refusal.
  expectOk(awaitOnMainLoop(first.play()));
  EXPECT_TRUE(runMainLoopUntil([&] { return first.inner->state().positionUs > 500000; }, 10000));
}

VideoClip overlayOf(const std::string& path) {
  VideoClip item;
  item.id = "v";
  item.path = path;
  item.start = 0;
  item.duration = 3000;
  return item;
}

TEST(VideoLayerPlayersMpv, AnOverlayFollowsAMovingPlayhead) {
  testing::TempDir dir;
  const auto clip = makeClip(dir.path());
  VideoLayerPlayers players(mpvMediaPlayers(mainLoopTimerClock(), {.audioOutput = "null"}));
  const std::vector<VideoClip> items{overlayOf(clip)};
  // Started but not awaited, so that the output can be checked while the file is still being
  // opened.
  auto opening = testing::watch(players.sync(items, 0, {}, {}, {}, false));
  EXPECT_EQ(players.videoOutputFor("v"), nullptr) << "not before the entry is ready";
  ASSERT_TRUE(runMainLoopUntil([&] { return opening->done; }, 10000));
  expectOk(opening->failure);
  ASSERT_NE(players.videoOutputFor("v"), nullptr);
  auto& player = *players.entryFor("v")->player;

  // The playhead moves on with the wall clock; the layer is synchronised
  // every 50 ms, as the editor does on its position events.
  const auto start = std::chrono::steady_clock::now();
  const auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  std::vector<int64_t> deviations;
  auto positions = player.positions().listen([&](const int64_t& us) {
    // The first two seconds are left out to let the layer settle. A position of 2130000 us that
    // arrives 2100 ms after the start is a deviation of 30 ms.
    if (elapsedMs() >= 2000) deviations.push_back(us / 1000 - elapsedMs());
  });
  // Stops at 2600 ms, which leaves about 600 ms of samples and stays clear of the end of the 3 s
  // clip.
  while (elapsedMs() < 2600) {
    // The run isn't awaited, so a slow one can't hold up the playhead's 50 ms beat.
    testing::watch(players.sync(items, elapsedMs(), {}, {}, {}, true));
    // The condition never holds: this is a plain wait of 50 ms during which the loop keeps
    // delivering events.
    runMainLoopUntil([] { return false; }, 50);
  }
  ASSERT_FALSE(deviations.empty());
  // Sorted by distance from zero, so being ahead and being behind count alike and a few outliers
  // don't matter. Of -90, 10 and -20 the order is 10, -20, -90 and the middle one is -20.
  std::sort(deviations.begin(), deviations.end(),
            [](int64_t a, int64_t b) { return std::abs(a) < std::abs(b); });
  const int64_t typical = deviations[deviations.size() / 2];
  EXPECT_LE(std::abs(typical), 80) << "median deviation";
  EXPECT_EQ(player.errors(), std::vector<std::string>{});
}

TEST(AudioClipPlayersMpv, SoundOnlyPlayersOpenWithoutVideo) {
  testing::TempDir dir;
  const auto clip = makeClip(dir.path());
  AudioClipPlayers players(
      mpvMediaPlayers(mainLoopTimerClock(), {.audioOutput = "null", .video = false}));
  AudioClip item;
  item.id = "a";
  item.path = clip;
  item.duration = 3000;
  item.volume = 0.3;
  expectOk(
      awaitOnMainLoop(players.sync({item}, 500, {}, {}, {}, false, false, [](const AudioClip&) {
        // No processed file, so the clip's own file is opened.
        return std::optional<ProcessedAudio>();
      })));
  const auto* slot = players.slotFor("a");
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(readProperty(*slot->player, "vid"), "no");
  // A clip volume of 0.3 is 30 on mpv's percent scale.
  EXPECT_EQ(readProperty(*slot->player, "volume"), "30.000000");
  // 40 ms is one frame of the 25 fps clip.
  EXPECT_NEAR(double(slot->player->state().positionUs) / 1000, 500, 40);
  EXPECT_EQ(slot->player->errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tandrel
