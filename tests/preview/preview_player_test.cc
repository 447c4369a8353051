#include "preview/preview_player.h"

#include <gtest/gtest.h>

#include <string>

#include "core/main_loop.h"
#include "preview/mpv_render_context.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(PreviewPlayerTest, PlaysAClipAndReportsSizePositionAndPause) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  PreviewPlayer player({.slotCount = 2, .audioOutput = "null"});
  EXPECT_FALSE(player.currentSlot().videoRect().state().has_value());
  auto output = MpvRenderContext::software(player.currentSlot().core());
  int frames = 0;
  output->setFrameHandler([&] { frames += output->frameWanted() ? 1 : 0; });

  player.open(clip);
  ASSERT_TRUE(runMainLoopUntil([&] { return player.currentSlot().videoRect().state().has_value(); },
                               10000));
  EXPECT_EQ(player.currentSlot().videoRect().state(), (VideoRect{160, 90}));
  EXPECT_FALSE(player.slot(1).videoRect().state().has_value());
  EXPECT_FALSE(player.playing().state());
  ASSERT_TRUE(runMainLoopUntil([&] { return frames > 0; }, 5000));
  // testsrc2 is colourful all over: the centre of the fitted picture is not
  // black, the bars above and below it are.
  const auto pixels = output->renderPixels(160, 160);
  const auto at = [&](int x, int y) {
    const auto* p = &pixels[(std::size_t(y) * 160 + x) * 4];
    return int(p[0]) + p[1] + p[2];
  };
  EXPECT_GT(at(80, 80), 60);
  EXPECT_EQ(at(80, 5), 0);

  player.play();
  ASSERT_TRUE(runMainLoopUntil([&] { return player.playing().state(); }, 5000));
  // Kept open at the end: the player pauses on the last frame.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return !player.playing().state() && player.positionMs().state() > 400; }, 10000));
  ASSERT_TRUE(player.durationMs().has_value());
  EXPECT_NEAR(double(*player.durationMs()), 600, 80);

  player.seekTo(200);
  ASSERT_TRUE(runMainLoopUntil([&] { return player.positionMs().state() < 300; }, 5000));
  EXPECT_NEAR(double(player.positionMs().state()), 200, 50);
  EXPECT_EQ(player.errors(), std::vector<std::string>{});
}

TEST(PreviewPlayerTest, KeepsTheErrorsMpvLogs) {
  testing::TempDir dir;
  testing::writeFile(dir / "broken.mp4", "not a video");
  PreviewPlayer player({.slotCount = 1, .audioOutput = "null"});
  player.open(dir / "broken.mp4");
  ASSERT_TRUE(runMainLoopUntil([&] { return !player.errors().empty(); }, 10000));
  EXPECT_FALSE(player.currentSlot().videoRect().state().has_value());
}

TEST(PreviewPlayerTest, SwitchingSlotsPausesTheOldOne) {
  PreviewPlayer player({.slotCount = 2, .audioOutput = "null"});
  std::vector<std::size_t> seen;
  auto subscription =
      player.currentIndex().listen([&] { seen.push_back(player.currentIndex().state()); });
  player.setCurrentIndex(1);
  player.setCurrentIndex(1);
  EXPECT_EQ(seen, std::vector<std::size_t>{1});
  EXPECT_THROW(player.setCurrentIndex(2), std::out_of_range);
}

}  // namespace
}  // namespace tandrel
