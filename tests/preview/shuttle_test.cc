/*
 * Checks shuttle playback at three levels: the rules for the next speed, the arithmetic for the
 * next position, and the keyboard actions on a real PreviewPlayer. The player runs on fake media
 * players and a manual clock, so time passes only when a test advances it and positions can be
 * compared exactly. The fixture opens one 10-second source paused at 5000 ms, and each key press
 * is followed by a short advance of the clock.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_media_player.h"
#include "preview/playback_shortcuts.h"
#include "preview/preview_player.h"
#include "preview/shuttle.h"

namespace tandrel {
namespace {

using Range = std::optional<std::pair<int64_t, int64_t>>;

TEST(Shuttle, RatesClimbToEightAndTurnAroundThroughNormalSpeed) {
  // Each list feeds its last rate back in, so five steps show the doubling and the stop at 8.
  // Reverse starts from 1 to show that it goes straight to -1, without passing 0.
  std::vector<int> forward{0};
  std::vector<int> reverse{1};
  for (int i = 0; i < 5; ++i) {
    forward.push_back(nextForwardRate(forward.back()));
    reverse.push_back(nextReverseRate(reverse.back()));
  }
  EXPECT_EQ(forward, (std::vector<int>{0, 1, 2, 4, 8, 8}));
  EXPECT_EQ(reverse, (std::vector<int>{1, -1, -2, -4, -8, -8}));
  EXPECT_EQ(nextForwardRate(-4), 1) << "L during a reverse shuttle plays normally";
  EXPECT_EQ(nextReverseRate(0), -1);
}

TEST(Shuttle, PositionsClampToTheTimelineOrWrapInsideTheLoop) {
  struct Case {
    int64_t at;
    int rate;
    int64_t elapsed;
    Range loop;
    int64_t expected;
  };
  const Range loop = std::pair<int64_t, int64_t>(2000, 5000);
  // The raw position is at + rate * elapsed: 1000 + 4 * 66 = 1264. Inside a loop the distance from
  // its start is taken modulo the span of 3000. So 20900 lies 18900 past 2000, which leaves 900
  // and gives 2900; 1132 lies 868 before 2000, which gives 5000 - 868 = 4132.
  const std::vector<Case> cases{
      {1000, 4, 66, std::nullopt, 1264},
      {9900, 8, 66, std::nullopt, 10000},  // clamped to the length
      {100, -2, 66, std::nullopt, 0},
      {4900, 4, 66, loop, 2164},   // 5164 passes the end by 164
      {2100, -4, 66, loop, 4836},  // 1836 passes the start by 164
      {3000, 4, 66, loop, 3264},
      {4900, 8, 2000, loop, 2900},  // 20900: past the end by more than the span
      {1000, 2, 66, loop, 4132},    // before the start: wraps from the end
      {3000, 4, 66, std::pair<int64_t, int64_t>(3000, 3000), 3264},  // empty range: no loop
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shuttlePosition(c.at, c.rate, c.elapsed, 10000, c.loop), c.expected)
        << c.at << " at " << c.rate << "x";
  }
}

// The ten playback keys of a screen with one source, on fake media players.
class PlaybackKeys : public ::testing::Test {
 protected:
  PlaybackKeys() {
    media_.durationsMs = {{kClip, 10000}};
    player_ = std::make_unique<PreviewPlayer>(PreviewPlayerOptions{
        .clock = clock_, .makePlayer = testing::fakeMediaPlayers(clock_, media_)});
    const auto list = playbackShortcutActions(*player_);
    // The map below sorts by id, so the order of the list is kept here separately.
    for (const auto& [id, action] : list) ids_.push_back(id);
    actions_ = {list.begin(), list.end()};
    detach(player_->openSource(kClip, 5000));
    // The opening was detached and not awaited; the clock has to move on before a test presses its
    // first key.
    clock_->advance(50);
  }

  // Runs the action first and then lets time pass, so a playing player has moved on by the time
  // press returns. An unknown id throws from at() instead of passing unnoticed.
  void press(const std::string& id, int64_t ms = 50) {
    actions_.at(id)();
    clock_->advance(ms);
  }
  bool playing() { return player_->isPlaying().state(); }
  int64_t position() { return player_->positionMs().state(); }

  static constexpr const char* kClip = "/m/clip.mp4";
  // The clock and the media are declared before the player, so they are built first and outlive
  // it; the actions, which work on the player, are destroyed before it.
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  testing::FakeMedia media_;
  std::unique_ptr<PreviewPlayer> player_;
  std::vector<std::string> ids_;
  std::map<std::string, std::function<void()>> actions_;
};

TEST_F(PlaybackKeys, TheTenCommandsInTheirOrder) {
  EXPECT_EQ(ids_,
            (std::vector<std::string>{"play.playPause", "play.reverse", "play.stop", "play.forward",
                                      "play.prevFrame", "play.nextFrame", "play.back1s",
                                      "play.forward1s", "play.goStart", "play.goEnd"}));
}

TEST_F(PlaybackKeys, ForwardDoublesUpToEightAndStopStartsItAgainAtOne) {
  // Starting at 5000, the five presses play about 50 * (1 + 2 + 4 + 8 + 8) = 1150 ms, well short
  // of the end, so playback cannot stop on its own.
  std::vector<int> rates;
  for (int i = 0; i < 5; ++i) {
    press("play.forward");
    rates.push_back(player_->shuttleSpeed());
    EXPECT_TRUE(playing());
  }
  EXPECT_EQ(rates, (std::vector<int>{1, 2, 4, 8, 8}));
  EXPECT_EQ(player_->currentPlayer().state().rate, 8);
  press("play.stop");
  EXPECT_FALSE(playing());
  press("play.forward");
  EXPECT_EQ(player_->shuttleSpeed(), 1);
  EXPECT_EQ(player_->currentPlayer().state().rate, 1);
}

TEST_F(PlaybackKeys, ReverseWhilePlayingPausesAndJumpsBackWhilePausedOnlyJumps) {
  press("play.playPause", 500);
  ASSERT_TRUE(playing());
  // Read without advancing the clock, so the jump can be checked as exactly 1000 ms. The press
  // then lets 50 ms pass, which must not move the paused player.
  const int64_t before = position();
  press("play.reverse");
  EXPECT_FALSE(playing());
  EXPECT_EQ(position(), before - 1000);
  press("play.reverse");
  EXPECT_FALSE(playing());
  EXPECT_EQ(position(), before - 2000);
}

TEST_F(PlaybackKeys, StepsAndJumpsMoveThePausedPlayer) {
  // Each step starts where the one before ended. A frame is 33 ms, and the end is one frame before
  // the length: 10000 - 33 = 9967. Going back from 0 stays at 0.
  const std::vector<std::pair<const char*, int64_t>> steps{
      {"play.nextFrame", 5033}, {"play.prevFrame", 5000}, {"play.forward1s", 6000},
      {"play.back1s", 5000},    {"play.goEnd", 9967},     {"play.goStart", 0},
      {"play.back1s", 0}};
  for (const auto& [id, expected] : steps) {
    press(id);
    EXPECT_EQ(position(), expected) << id;
    EXPECT_FALSE(playing()) << id;
  }
}

}  // namespace
}  // namespace tandrel
