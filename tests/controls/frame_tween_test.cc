/*
 * Runs a tween on a window's frame clock and records the values it reports. The area starts
 * outside the window, where a target is taken without frames; once shown, the same tween runs
 * down, is turned round midway and ends with a jump.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <vector>

#include "controls/ui/frame_tween.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

TEST(FrameTweenTest, EasesOnTheFrameClockAndJumpsWhileUnmapped) {
  testing::ensureThemedGtk();
  testing::TestWindow window(100, 100);
  auto* area = Gtk::manage(new Gtk::DrawingArea());
  std::vector<double> values;
  FrameTween tween(*area, 150, kEaseInOutCubic, 0, [&](double v) { values.push_back(v); });

  // Not shown yet: no frames, so the target is taken at once.
  tween.animateTo(1);
  EXPECT_EQ(tween.value(), 1);
  EXPECT_FALSE(tween.running());
  EXPECT_EQ(values, std::vector<double>{1});

  window.show(*area);
  values.clear();
  tween.animateTo(0);
  EXPECT_TRUE(tween.running());
  EXPECT_EQ(tween.target(), 0);
  ASSERT_TRUE(testing::waitUntil([&] { return !tween.running(); }, 2000));
  EXPECT_EQ(tween.value(), 0);
  ASSERT_GE(values.size(), 3u);
  // Read backwards the values must ascend, so the run from 1 to 0 never rises on its way.
  EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
  EXPECT_GT(values[values.size() / 2], 0);
  EXPECT_LT(values[values.size() / 2], 1);

  // Redirected halfway, it turns from where it stands.
  tween.animateTo(1);
  testing::pumpFor(60);
  const double halfway = tween.value();
  tween.animateTo(0);
  // Cleared after the turn, so the first value recorded is one from the new run.
  values.clear();
  testing::pumpFor(20);
  ASSERT_FALSE(values.empty());
  EXPECT_LE(values.front(), halfway);
  tween.jumpTo(0.5);
  EXPECT_FALSE(tween.running());
  EXPECT_EQ(tween.value(), 0.5);
}

}  // namespace
}  // namespace tandrel
