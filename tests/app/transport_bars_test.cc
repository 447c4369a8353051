/*
 * Puts the two transport bars into real GTK windows and checks what they show, where their parts
 * land and which callbacks run. The TransportBar tests build a bar from plain fields, while the
 * fixture tests bind a PreviewTransportBar to a PreviewPlayer and set the player's values to see
 * the bar follow. Layout and player replies come through the main loop, so a test that needs them
 * waits for a condition before it reads results. The last test plays a real clip generated with
 * ffmpeg.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "controls/ui/material_icon.h"
#include "controls/ui/transport_bar.h"
#include "controls/ui/wrap_row.h"
#include "core/main_loop.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/preview_player.h"
#include "preview/ui/preview_transport_bar.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The result goes out through a reference, so a detached call can be polled: out stays empty until
// the reply has come. The caller must keep player and out alive until then. The name is taken by
// value, so the coroutine holds its own copy while it is suspended.
Task<void> readProperty(MediaPlayer& player, std::string name, std::optional<std::string>& out) {
  out = co_await player.getProperty(std::move(name));
}

TEST(TransportBarTest, AdaptsItsRowToTheWidth) {
  testing::ensureThemedGtk();
  struct Case {
    int width;
    bool compact;
    const char* time;
    double scale;
  };
  // At 450 the bar is compact but still has room for the duration, and at 370 the duration is
  // dropped. The row does not go below 300 wide, so at 250 it is laid out at 300 and drawn at 250
  // / 300, about 0.83 of its size.
  const Case cases[] = {
      {450, true, "00:00:01:15 / 00:00:09:00", 1},
      {370, true, "00:00:01:15", 1},
      {250, true, "00:00:01:15", 250.0 / 300},
      {640, false, "00:00:01:15 / 00:00:09:00", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    std::optional<bool> builtCompact;
    int plays = 0;
    // The callbacks write to locals of this loop pass. Those are declared before the window, so
    // they outlive the window and the managed bar inside it.
    auto* bar = Gtk::manage(new TransportBar({
        .currentTimeText = "00:00:01:15",
        .totalTimeText = "00:00:09:00",
        .onPlayPause = [&] { ++plays; },
        .middleContent =
            [&](bool compact) {
              builtCompact = compact;
              return Gtk::manage(new Gtk::Label(compact ? "c" : "wide"));
            },
    }));
    testing::TestWindow window(c.width, 80);
    window.show(*bar);
    // A change of compactness rebuilds the middle content and lays the row
    // out again in the next frame.
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
          // An empty optional equals neither true nor false, so this also waits for the first
          // build of the middle content.
          return builtCompact == c.compact &&
                 bar->get_child()->get_allocated_width() == std::max(c.width, 300);
        },
        5000));
    testing::pumpFor(20);
    // The bar keeps the window's width even at 250, where its row is 300 wide; the scale makes up
    // the difference.
    ASSERT_EQ(bar->get_allocated_width(), c.width);
    EXPECT_EQ(builtCompact, c.compact);
    EXPECT_EQ(bar->compact(), c.compact);
    EXPECT_EQ(bar->timeLabel().get_text(), c.time);
    EXPECT_DOUBLE_EQ(bar->rowScale(), c.scale);
    // The play button is hit where it is drawn: the row (allocated in the
    // bar's own window) is scaled from its left edge and centred vertically.
    const auto a = bar->playButton().get_allocation();
    const int rowHeight = bar->get_child()->get_allocated_height();
    // A shrunken row leaves space above and below it. For example, at 250 a row 60 high is drawn
    // 50 high, so in a bar 80 high it starts at 15.
    const double top = c.scale < 1 ? (bar->get_allocated_height() - rowHeight * c.scale) / 2 : 0;
    // The centre in row coordinates is scaled from the left edge: at width 250 a button centred on
    // 150 is drawn, and must be hit, at 125.
    const double x = (a.get_x() + a.get_width() / 2.0) * c.scale;
    const double y = top + (a.get_y() + a.get_height() / 2.0) * c.scale;
    testing::PointerEvents pointer(*bar);
    pointer.click(x, y, 1000);
    testing::pumpFor(20);
    EXPECT_EQ(plays, 1);
    window.screenshot("transport_bar_" + std::to_string(c.width));
  }
}

TEST(TransportBarTest, IconsFollowPlayingAndFullScreen) {
  testing::ensureThemedGtk();
  int fullScreens = 0;
  auto* bar = Gtk::manage(new TransportBar({}));
  testing::TestWindow window(600, 80);
  window.show(*bar);
  EXPECT_EQ(bar->playIcon().name(), "play_arrow");
  EXPECT_EQ(bar->fullScreenIcon().name(), "fullscreen");
  // The icons are read straight after this call, with no main loop turn between, so setFields has
  // to update them before it returns.
  bar->setFields({.playing = true, .fullScreen = true, .onFullScreen = [&] { ++fullScreens; }});
  EXPECT_EQ(bar->playIcon().name(), "pause");
  EXPECT_EQ(bar->fullScreenIcon().name(), "fullscreen_exit");
  EXPECT_NE(bar->playButton().get_tooltip_text(), "");
  bar->fullScreenButton().clicked();
  EXPECT_EQ(fullScreens, 1);
  // No action given: pressing does nothing.
  bar->skipButton().clicked();
}

// Where a label draws the text's first and last characters: digits alone
// give a text no direction, so a right-to-left widget would put the
// duration before the position.
bool readsLeftToRight(const Gtk::Label& label) {
  auto layout = const_cast<Gtk::Label&>(label).get_layout();
  const auto text = label.get_text();
  // Pango takes byte indexes, not character counts. The 25 bytes of "00:00:01:15 / 00:00:09:00"
  // give 24 here. The text must not be empty, and it must end in a one-byte character such as a
  // digit for this to be the start of the last one.
  const int last = int(text.bytes()) - 1;
  return layout->index_to_pos(0).get_x() < layout->index_to_pos(last).get_x();
}

// Sets the default direction for a test's widgets, and back afterwards.
class RightToLeftDefault {
 public:
  RightToLeftDefault() { Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL); }
  // Runs even when an ASSERT leaves the test early. It sets left-to-right rather than a saved
  // value, so the tests count on that as the starting direction.
  ~RightToLeftDefault() { Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR); }
};

TEST(TransportBarTest, RightToLeftTheTimeStillReadsPositionThenDuration) {
  testing::ensureThemedGtk();
  // Declared before the window, so the window and its bar are destroyed before the default
  // direction goes back.
  RightToLeftDefault rtl;
  TransportBarFields fields;
  fields.currentTimeText = "00:00:01:15";
  fields.totalTimeText = "00:00:09:00";
  auto* bar = Gtk::manage(new TransportBar(std::move(fields)));
  testing::TestWindow window(640, 80);
  window.show(*bar);
  ASSERT_TRUE(testing::waitUntilPlaced(bar->playButton()));
  EXPECT_EQ(bar->timeLabel().get_text(), "00:00:01:15 / 00:00:09:00");
  EXPECT_TRUE(readsLeftToRight(bar->timeLabel()));
  // The buttons do mirror, with skip to the left of play; the text inside the time label is what
  // keeps its direction.
  EXPECT_LT(bar->skipButton().get_allocation().get_x(), bar->playButton().get_allocation().get_x());
}

class PreviewTransportBarTest : public ::testing::Test {
 protected:
  PreviewTransportBarTest() { testing::ensureThemedGtk(); }

  // Must stay above player, whose initialiser uses it: members are initialised in the order of
  // declaration. The preview player and the media players it makes share this one clock.
  std::shared_ptr<TimerClock> clock = mainLoopTimerClock();
  // The null audio output lets mpv play without a sound device. This initialiser runs before the
  // constructor body calls ensureThemedGtk(), so it cannot count on GTK being set up.
  std::shared_ptr<PreviewPlayer> player = std::make_shared<PreviewPlayer>(PreviewPlayerOptions{
      .clock = clock, .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})});
};

TEST_F(PreviewTransportBarTest, ShowsPositionWithMillisecondsAndDurationWithout) {
  auto* bar = Gtk::manage(new PreviewTransportBar(player));
  testing::TestWindow window(480, 60);
  window.show(*bar);
  // 125000 ms is 2 min 5 s, shown as 02:05, and 61234 ms is 1 min 1.234 s, shown as 01:01.234. No
  // media is loaded; the values are set by hand.
  player->durationMs().set(125000);
  player->positionMs().set(61234);
  EXPECT_EQ(bar->timeLabel().get_text(), "01:01.234 / 02:05");
  player->isPlaying().set(true);
  EXPECT_EQ(bar->playIcon().name(), "pause");
  player->isPlaying().set(false);
  EXPECT_EQ(bar->playIcon().name(), "play_arrow");
}

TEST_F(PreviewTransportBarTest, KeepsItsOrderRightToLeftAndWrapsTheTrailingViewsWhenShort) {
  RightToLeftDefault rtl;
  auto* action = Gtk::manage(new Gtk::Button("Act"));
  // Wide enough that the controls and this button share one line at 720 but not at 400.
  action->set_size_request(260, -1);
  auto* bar = Gtk::manage(new PreviewTransportBar(player, {action}));
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  // PACK_SHRINK gives the bar the height it asks for instead of stretching it over the window.
  column->pack_start(*bar, Gtk::PACK_SHRINK);
  testing::TestWindow window(720, 120);
  window.show(*column);
  player->durationMs().set(125000);
  player->positionMs().set(61234);
  ASSERT_TRUE(testing::waitUntilPlaced(*action));
  const auto x = [](const Gtk::Widget& w) { return w.get_allocation().get_x(); };
  // Back, play, forward, the time, then the views at the end of one line.
  EXPECT_LT(x(bar->backButton()), x(bar->playButton()));
  EXPECT_LT(x(bar->playButton()), x(bar->forwardButton()));
  EXPECT_LT(x(bar->forwardButton()), x(bar->timeLabel()));
  EXPECT_TRUE(readsLeftToRight(bar->timeLabel()));
  EXPECT_FALSE(bar->row().wrapped());
  // The right edges coincide, so the trailing view ends flush with the row even when the default
  // direction is right-to-left.
  EXPECT_EQ(x(*action) + action->get_allocated_width(),
            x(bar->row()) + bar->row().get_allocated_width());

  // Too short for one line: the views go under the controls, and the bar
  // asks for no more than the wider line.
  window.window().resize(400, 120);
  ASSERT_TRUE(testing::waitUntil([&] { return bar->row().wrapped(); }));
  int minimum = 0;
  int natural = 0;
  bar->get_preferred_width(minimum, natural);
  EXPECT_LE(minimum, 400);
  // The button's top lies at or below the bottom of the play button, which puts it on a second
  // line.
  EXPECT_GE(action->get_allocation().get_y(),
            bar->playButton().get_allocation().get_y() + bar->playButton().get_allocated_height());
}

TEST_F(PreviewTransportBarTest, PlayPauseWhilePlayingStops) {
  testing::TempDir dir;
  const auto clip = dir.path() / "long.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=10:duration=4", "-c:v",
                          "libx264", "-pix_fmt", "yuv420p", clip.string()});
  auto* bar = Gtk::manage(new PreviewTransportBar(player));
  testing::TestWindow window(480, 60);
  window.show(*bar);
  // At rate 2.0 the 4000 ms clip lasts about two seconds, which is the time the test has to read
  // the speed and click while it still plays.
  detach(player->loadPlaylist({{.path = clip.string(), .inMs = 0, .outMs = 4000, .rate = 2.0}}));
  ASSERT_TRUE(runMainLoopUntil([&] { return player->isPlaying().state(); }, 10000));
  std::optional<std::string> speed;
  detach(readProperty(player->currentPlayer(), "speed", speed));
  ASSERT_TRUE(runMainLoopUntil([&] { return speed.has_value(); }, 5000));
  // The property comes back as text, so it is compared as a number and its formatting does not
  // matter.
  EXPECT_EQ(std::stod(*speed), 2.0);

  bar->playButton().clicked();
  ASSERT_TRUE(runMainLoopUntil([&] { return !player->isPlaying().state(); }, 5000));
  EXPECT_EQ(player->playlist(), nullptr) << "the playlist is cleared";
  // Without the reset the next wait would end at once on the old value of 2.0.
  speed.reset();
  detach(readProperty(player->currentPlayer(), "speed", speed));
  ASSERT_TRUE(runMainLoopUntil([&] { return speed.has_value(); }, 5000));
  // Stopping also puts the rate of the cleared clip back to normal speed.
  EXPECT_EQ(std::stod(*speed), 1.0);
  EXPECT_EQ(player->errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tandrel
