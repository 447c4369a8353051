#include "preview/preview_player.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/mpv_render_context.h"
#include "preview/video_output.h"
#include "support/manual_clock.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "task_outcome.h"

namespace tandrel {
namespace {

using testing::awaitOnMainLoop;

PreviewPlayerOptions silent(bool preload = false) {
  auto clock = mainLoopTimerClock();
  return {.preload = preload,
          .clock = clock,
          .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})};
}

using testing::expectOk;

// Two 0.6 s clips in their own folders.
struct Clips {
  testing::TempDir dir;
  std::string first;
  std::string second;
  Clips() {
    std::filesystem::create_directory(dir / "1");
    std::filesystem::create_directory(dir / "2");
    first = testing::makeTestClip(dir / "1").string();
    second = testing::makeTestClip(dir / "2").string();
  }
};

// The "MediaPlayer" lines logged while it lives.
class PlayerLog {
 public:
  PlayerLog() {
    setRootLogLevel(log_level::kFine);
    id_ = addLogListener([this](const LogRecord& record) {
      if (record.loggerName == "MediaPlayer") lines.push_back(record.message);
    });
  }
  ~PlayerLog() {
    removeLogListener(id_);
    setRootLogLevel(log_level::kInfo);
  }
  bool has(const std::string& text) const {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  int id_ = 0;
};

TEST(PreviewPlayerTest, OpensAClipAndShowsItsFirstFrame) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  PreviewPlayer player(silent());
  auto& output = player.currentVideoOutput();
  EXPECT_FALSE(output.videoRect().state().has_value());
  int frames = 0;
  auto& render = output.claimSoftware(&frames, nullptr);
  render.setFrameHandler([&] { frames += render.frameWanted() ? 1 : 0; });

  expectOk(awaitOnMainLoop(player.openSource(clip.string())));
  EXPECT_NEAR(double(player.durationMs().state()), 600, 80);
  ASSERT_TRUE(runMainLoopUntil([&] { return output.videoRect().state().has_value(); }, 10000));
  EXPECT_EQ(output.videoRect().state(), (VideoRect{160, 90}));
  EXPECT_FALSE(player.isPlaying().state());
  ASSERT_TRUE(runMainLoopUntil([&] { return frames > 0; }, 5000));
  // testsrc2 is colourful all over: the centre of the fitted picture is not
  // black, the bars above and below it are.
  const auto pixels = render.renderPixels(160, 160);
  const auto at = [&](int x, int y) {
    const auto* p = &pixels[(std::size_t(y) * 160 + x) * 4];
    return int(p[0]) + p[1] + p[2];
  };
  EXPECT_GT(at(80, 80), 60);
  EXPECT_EQ(at(80, 5), 0);

  expectOk(awaitOnMainLoop(player.seekTo(200)));
  EXPECT_TRUE(runMainLoopUntil(
      [&] { return std::abs(player.currentPlayer().state().positionUs / 1000 - 200) <= 40; },
      5000));
  EXPECT_EQ(player.errors(), std::vector<std::string>{});
}

TEST(PreviewPlayerTest, AViewClaimingAnOpenPlayerShowsItsPicture) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  PreviewPlayer player(silent());
  // Opened with no view: the output renders into memory meanwhile.
  expectOk(awaitOnMainLoop(player.openSource(clip.string(), 200)));
  int frames = 0;
  auto& render = player.currentVideoOutput().claimSoftware(&frames, nullptr);
  render.setFrameHandler([&] { frames += render.frameWanted() ? 1 : 0; });
  ASSERT_TRUE(runMainLoopUntil([&] { return frames > 0; }, 5000));
  const auto pixels = render.renderPixels(16, 9);
  const auto* centre = &pixels[std::size_t{4 * 16 + 8} * 4];
  EXPECT_GT(int(centre[0]) + centre[1] + centre[2], 60);
  EXPECT_EQ(player.errors(), std::vector<std::string>{});
}

TEST(PreviewPlayerTest, CrossesAPreloadedCutBySwappingPlayers) {
  Clips clips;
  PlayerLog log;
  PreviewPlayer player(silent(true));
  expectOk(awaitOnMainLoop(
      player.loadPlaylist({{clips.first, 0, 300, 1.0, 0}, {clips.second, 100, 500, 1.0, 0}})));
  ASSERT_TRUE(runMainLoopUntil([&] { return log.has("range 1: "); }, 10000));
  ASSERT_TRUE(runMainLoopUntil([&] { return log.has("range 1: swap"); }, 5000))
      << ::testing::PrintToString(log.lines);
  EXPECT_EQ(player.currentEntry().state(), 1u);
  EXPECT_EQ(player.currentSlot(), 1u);
  EXPECT_EQ(player.playerSwitches().state(), 1);
  // The second clip plays to its bound and the playlist ends there.
  ASSERT_TRUE(runMainLoopUntil([&] { return !player.currentEntry().state(); }, 10000));
  EXPECT_GE(player.positionMs().state(), 500);
  EXPECT_TRUE(runMainLoopUntil([&] { return !player.isPlaying().state(); }, 5000));
  EXPECT_EQ(player.errors(), std::vector<std::string>{});
}

TEST(PreviewPlayerTest, AFileAsLongAsTheOneBeforeReportsItsDuration) {
  Clips clips;
  // Time stands still for the players: the open can only end through the
  // duration of the new file, never through the 5-second time-out.
  auto clock = std::make_shared<testing::ManualClock>();
  PreviewPlayer player(
      {.clock = clock, .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})});
  expectOk(awaitOnMainLoop(player.openSource(clips.first)));
  expectOk(awaitOnMainLoop(player.openSource(clips.second)));
  EXPECT_EQ(player.loadedSources()[0], clips.second);
}

TEST(PreviewPlayerTest, AWholeFileEntryEndsAtTheEndOfTheFile) {
  Clips clips;
  PreviewPlayer player(silent());
  // The last position of the clip lies a frame before 600.
  expectOk(awaitOnMainLoop(
      player.loadPlaylist({{clips.first, 0, 600, 1.0, 0}, {clips.second, 0, 300, 1.0, 0}})));
  ASSERT_TRUE(runMainLoopUntil([&] { return player.currentEntry().state() == 1u; }, 10000));
  EXPECT_EQ(player.loadedSources()[0], clips.second);
}

TEST(PreviewPlayerTest, APlaylistEndingInAStillEndsPaused) {
  Clips clips;
  PreviewPlayer player(silent());
  expectOk(awaitOnMainLoop(player.loadPlaylist({{clips.first, 0, 200, 1.0, 300}})));
  ASSERT_TRUE(
      runMainLoopUntil([&] { return player.stillPositionMs().state().has_value(); }, 10000));
  EXPECT_TRUE(player.isPlaying().state());
  // The end pauses a media player that the still paused already.
  ASSERT_TRUE(runMainLoopUntil([&] { return !player.currentEntry().state(); }, 10000));
  EXPECT_TRUE(runMainLoopUntil([&] { return !player.isPlaying().state(); }, 5000));
}

// Paused, libmpv reports the time of the frame it shows, not a time
// between two frames: steps of 33 ms on a 25 fps clip counted
// from there once drifted to the frame times.
TEST(PreviewPlayerTest, PausedStepsKeepTheTimeSoughtBetweenFrames) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  PreviewPlayer player(silent());
  expectOk(awaitOnMainLoop(player.openSource(clip.string(), 217)));
  const auto shownFrameMs = [&] { return player.currentPlayer().state().positionUs / 1000; };
  for (const int64_t expected : {217, 250, 283, 316}) {
    SCOPED_TRACE(expected);
    if (expected != 217) expectOk(awaitOnMainLoop(player.stepFrames(1)));
    // The frame shown is the one at or after the time sought.
    ASSERT_TRUE(runMainLoopUntil([&] { return std::abs(shownFrameMs() - expected) < 40; }, 5000));
    runMainLoopUntil([] { return false; }, 100);
    EXPECT_EQ(player.positionMs().state(), expected);
  }

  // Playing, the position follows the player again.
  expectOk(awaitOnMainLoop(player.playCurrentPlayer()));
  ASSERT_TRUE(runMainLoopUntil([&] { return player.positionMs().state() >= 400; }, 5000));
  EXPECT_EQ(player.errors(), std::vector<std::string>{});
}

TEST(PreviewPlayerTest, PausingAPausedPlayerReportsNotPlaying) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  MpvMediaPlayer player(mainLoopTimerClock(), {.audioOutput = "null"});
  expectOk(awaitOnMainLoop(openPausedAndWait(player, clip.string())));
  std::vector<bool> heard;
  auto subscription =
      player.playing().listen([&](const bool& playing) { heard.push_back(playing); });
  expectOk(awaitOnMainLoop(player.pause()));
  EXPECT_EQ(heard, std::vector<bool>{false});
}

// mpv knows no driver called "auto": naming one it lacks leaves the player
// without sound. The default names mpv's Linux outputs in mpv's own order,
// SDL left out; tests play silently.
TEST(PreviewPlayerTest, TheDefaultSoundOutputsLeaveSdlOut) {
  const struct {
    MpvMediaPlayerConfig config;
    std::string asked;
  } cases[] = {{{}, "pipewire,pulse,alsa,jack"}, {{.audioOutput = "null"}, "null"}};
  for (const auto& c : cases) {
    MpvMediaPlayer player(mainLoopTimerClock(), c.config);
    std::string asked = "unread";
    expectOk(awaitOnMainLoop([](MediaPlayer& player, std::string& asked) -> Task<void> {
      asked = co_await player.getProperty("options/ao");
    }(player, asked)));
    EXPECT_EQ(asked, c.asked);
  }
}

// Without a sound server or card mpv falls through its outputs; SDL's, the
// last, cannot be started by several cores at once (a core thread crashed in
// it, or waited forever on SDL's device thread at the player's end). Players
// of the default outputs opening and playing together, round after round,
// must all open, play and end.
TEST(PreviewPlayerTest, PlayersOfTheDefaultSoundOutputsStartTogether) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path()).string();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<MpvMediaPlayer>> players;
    std::vector<std::shared_ptr<testing::TaskOutcome>> opened;
    for (int i = 0; i < 8; ++i) {
      players.push_back(std::make_unique<MpvMediaPlayer>(mainLoopTimerClock()));
      opened.push_back(testing::watch([](MediaPlayer& player, std::string clip) -> Task<void> {
        co_await player.setVolume(0);
        co_await player.open(std::move(clip), true);
      }(*players.back(), clip)));
    }
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return std::ranges::all_of(opened, [](const auto& o) { return o->done; }); }, 10000));
    for (const auto& o : opened) expectOk(o->failure);
    for (auto& player : players) expectOk(awaitOnMainLoop(player->dispose()));
  }
}

TEST(PreviewPlayerTest, RawPropertiesRateAndVolumeReachTheCore) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  MpvMediaPlayer player(mainLoopTimerClock(), {.audioOutput = "null"});
  expectOk(awaitOnMainLoop(openPausedAndWait(player, clip.string())));
  expectOk(awaitOnMainLoop(player.setProperty("af", "lavfi=[volume=0.5]")));
  expectOk(awaitOnMainLoop(player.setRate(2)));
  expectOk(awaitOnMainLoop(player.setVolume(140)));
  std::string af;
  std::string speed;
  std::string volume;
  expectOk(awaitOnMainLoop([](MediaPlayer& player, std::string& af, std::string& speed,
                              std::string& volume) -> Task<void> {
    af = co_await player.getProperty("af");
    speed = co_await player.getProperty("speed");
    volume = co_await player.getProperty("volume");
  }(player, af, speed, volume)));
  EXPECT_NE(af.find("volume=0.5"), std::string::npos) << af;
  EXPECT_EQ(speed, "2.000000");
  EXPECT_EQ(volume, "100.000000") << "volumes are limited to 0..100";
  EXPECT_EQ(player.state().rate, 2);
  const auto failure = awaitOnMainLoop([](MediaPlayer& player) -> Task<void> {
    co_await player.getProperty("no-such-property");
  }(player));
  EXPECT_NE(failure, nullptr);
}

TEST(PreviewPlayerTest, OpensOnlyLocalMediaFilesAndFetchesNothing) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  httplib::Server server;
  std::atomic<int> requests = 0;
  server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content(testing::readFile(clip), "video/mp4");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/clip.mp4";
  testing::writeFile(dir / "list.m3u", "#EXTM3U\n" + url + "\n");
  testing::writeFile(dir / "list.m3u8", "#EXTM3U\n#EXTINF:1,\n" + url + "\n");
  testing::writeFile(dir / "list.edl", "# mpv EDL v0\n" + url + ",0,1\n");
  std::filesystem::create_directory(dir / "folder");

  for (const std::string& path :
       {url, std::string("av://lavfi:testsrc"), (dir / "list.m3u").string(),
        (dir / "list.m3u8").string(), (dir / "list.edl").string(), std::string("clip.mp4"),
        (dir / "folder").string(), (dir / "missing.mp4").string()}) {
    SCOPED_TRACE(path);
    PreviewPlayer player(silent());
    const auto failure = awaitOnMainLoop(player.openSource(path), 10000);
    EXPECT_NE(failure, nullptr);
    EXPECT_EQ(player.loadedSources()[0], std::nullopt) << "a failed open is tried again";
  }
  PreviewPlayer player(silent());
  expectOk(awaitOnMainLoop(player.openSource(clip.string())));
  server.stop();
  serving.join();
  EXPECT_EQ(requests.load(), 0);
}

// The news videos' player: web addresses only (plain http only where tests
// allow it, on 127.0.0.1), never a local file.
TEST(PreviewPlayerTest, ANetworkPlayerOpensOnlyWebAddresses) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  httplib::Server server;
  std::atomic<int> requests = 0;
  server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content(testing::readFile(clip), "video/mp4");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/clip.mp4";
  auto network = [](bool plainHttp) {
    auto clock = mainLoopTimerClock();
    MpvMediaPlayerConfig config{
        .audioOutput = "null", .network = true, .allowPlainHttp = plainHttp};
    return PreviewPlayerOptions{.clock = clock, .makePlayer = mpvMediaPlayers(clock, config)};
  };
  for (const std::string& path :
       {url, "file://" + clip.string(), clip.string(), std::string("http://localhost:1/x.mp4")}) {
    SCOPED_TRACE(path);
    PreviewPlayer player(network(false));
    EXPECT_NE(awaitOnMainLoop(player.openSource(path), 10000), nullptr);
  }
  EXPECT_EQ(requests.load(), 0);
  PreviewPlayer player(network(true));
  expectOk(awaitOnMainLoop(player.openSource(url)));
  EXPECT_GT(requests.load(), 0);
  server.stop();
  serving.join();
}

TEST(PreviewPlayerTest, DisposingFreesTheVideoOutputsFirst) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  PreviewPlayer player(silent());
  expectOk(awaitOnMainLoop(player.openSource(clip.string())));
  auto& output = player.currentVideoOutput();
  int lost = 0;
  int holder = 0;
  output.claimSoftware(&holder, [&] { ++lost; });
  // libmpv allows one render context per core: a new claim replaces the old.
  int second = 0;
  output.claimSoftware(&second, [&] { output.release(&second); });
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(output.claimedBy(&second));
  expectOk(awaitOnMainLoop(player.dispose()));
  EXPECT_FALSE(output.claimedBy(&second));
  EXPECT_THROW(output.claimSoftware(&holder, nullptr), std::runtime_error);
  EXPECT_NE(awaitOnMainLoop(player.play()), nullptr) << "a disposed player refuses";
}

}  // namespace
}  // namespace tandrel
