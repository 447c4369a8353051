#include "preview/ui/player_video_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "controls/ui/zoomable_preview.h"
#include "core/main_loop.h"
#include "preview/mpv_media_player.h"
#include "preview/ui/preview_canvas_area.h"
#include "preview/ui/preview_transport_bar.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

int brightness(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y) {
  const auto* p = image->get_pixels() + std::ptrdiff_t(y) * image->get_rowstride() +
                  std::ptrdiff_t(x) * image->get_n_channels();
  return int(p[0]) + p[1] + p[2];
}

TEST(PlayerVideoViewTest, DrawsTheVideoFittedOnBlackAndFollowsPlayback) {
  testing::ensureThemedGtk();
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  auto clock = mainLoopTimerClock();
  auto player = std::make_shared<PreviewPlayer>(PreviewPlayerOptions{
      .clock = clock, .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})});
  auto* badge = Gtk::manage(new Gtk::Label("REC"));
  badge->set_halign(Gtk::ALIGN_START);
  badge->set_valign(Gtk::ALIGN_START);
  auto* action = Gtk::manage(new Gtk::Button("Snapshot"));
  auto* view = Gtk::manage(new PlayerVideoView(player, badge, {action}));
  testing::TestWindow window(320, 420);
  window.show(*view);
  // Claimed once the render thread has its GL context.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return view->videoArea().holdsVideo(&player->currentVideoOutput()); }, 10000));
  EXPECT_FALSE(view->contentSize().has_value());

  detach(player->openSource(clip.string()));
  ASSERT_TRUE(runMainLoopUntil([&] { return view->contentSize().has_value(); }, 10000));
  EXPECT_EQ(view->contentSize(), (VideoRect{160, 90}));
  // The first frames may come before the decoded picture: wait for it.
  const int areaHeight = view->videoArea().get_allocated_height();
  const auto capture = [&] { return testing::drawnPixels(window.window()); };
  // A 16:9 picture in a taller area: bright in the middle, black above it.
  // Under load the first drawn frames may still fill the area, so wait for
  // the fitted picture rather than sampling once.
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        const auto pixels = capture();
        return brightness(pixels, 160, areaHeight / 2) > 60 && brightness(pixels, 160, 4) == 0;
      },
      15000));
  EXPECT_GT(view->videoArea().framesRendered(), 0);
  window.screenshot("player_video_view");

  // 400 % of the 160x90 source: libmpv draws the picture at the preview's
  // scale, so the band just above the fitted picture is no longer black.
  auto& zoom = view->zoomablePreview().zoom();
  const int fittedHeight = static_cast<int>(90 * zoom.fitScale());
  const int aboveFitted = areaHeight / 2 - fittedHeight / 2 - 10;
  ASSERT_GT(aboveFitted, 4);
  EXPECT_EQ(brightness(capture(), 160, aboveFitted), 0);
  zoom.choosePercentage(400);
  EXPECT_DOUBLE_EQ(view->zoomablePreview().transform().scale, 4 / zoom.fitScale());
  ASSERT_TRUE(
      runMainLoopUntil([&] { return brightness(capture(), 160, aboveFitted) > 60; }, 10000));
  window.screenshot("player_video_view_zoomed");
  view->zoomablePreview().zoom().chooseFit();

  EXPECT_EQ(view->transportBar().timeLabel().get_text(), "00:00.000 / 00:00");
  view->transportBar().playButton().clicked();
  ASSERT_TRUE(runMainLoopUntil([&] { return player->isPlaying().state(); }, 5000));
  ASSERT_TRUE(runMainLoopUntil([&] { return !player->isPlaying().state(); }, 10000));
  EXPECT_GT(player->positionMs().state(), 400);
  // The position with milliseconds, the 0.6 s duration without.
  const auto shown = view->transportBar().timeLabel().get_text();
  EXPECT_EQ(shown.substr(0, 6), "00:00.");
  EXPECT_EQ(shown.substr(9), " / 00:00");
  EXPECT_EQ(std::stoi(std::string(shown.substr(6, 3))), player->positionMs().state() % 1000);
  EXPECT_EQ(player->errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tandrel
