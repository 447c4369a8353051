/*
 * Checks how a carousel controller turns pages, using a hand-driven clock and a fake page view so
 * that no test waits for real time. The controller asks for pages through the hooks of FakePages,
 * which record the request and report the page back at once with pageShown. The last test covers
 * the easing curves on their own.
 */
#include "app/carousel_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/easing.h"
#include "support/manual_clock.h"

namespace tandrel {
namespace {

constexpr int64_t kPeriod = CarouselController::kPeriodMs;

// A page view that shows the page it is asked for at once.
struct FakePages {
  bool attached = true;
  bool reduce = false;
  std::vector<int> animated;
  std::vector<int> jumped;
  // Set right after the controller is built, since its constructor already needs the hooks. The
  // two paging hooks use it unchecked, so it must be set before a page is asked for.
  CarouselController* controller = nullptr;

  CarouselPages hooks() {
    // The hooks capture this, so the fake must stay in place and outlive the controller; the tests
    // declare it first.
    return {.attached = [this] { return attached; },
            .animateTo =
                [this](int page) {
                  animated.push_back(page);
                  controller->pageShown(page);
                },
            .jumpTo =
                [this](int page) {
                  jumped.push_back(page);
                  controller->pageShown(page);
                },
            .reduceAnimations = [this] { return reduce; }};
  }
};

TEST(CarouselControllerTest, AdvancesAndWrapsOnlyWithSeveralItemsAndAnimations) {
  auto clock = std::make_shared<testing::ManualClock>();
  {
    FakePages pages;
    CarouselController one(pages.hooks(), 1, clock);
    pages.controller = &one;
    EXPECT_FALSE(one.timerRunning());
  }
  {
    FakePages pages;
    pages.reduce = true;
    CarouselController reduced(pages.hooks(), 3, clock);
    pages.controller = &reduced;
    EXPECT_FALSE(reduced.timerRunning());
    clock->advance(3 * kPeriod);
    EXPECT_TRUE(pages.animated.empty());
  }
  FakePages pages;
  CarouselController two(pages.hooks(), 2, clock);
  pages.controller = &two;
  EXPECT_TRUE(two.timerRunning());
  // One millisecond short of the period nothing moves; the next one completes it.
  clock->advance(kPeriod - 1);
  EXPECT_TRUE(pages.animated.empty());
  clock->advance(1);
  EXPECT_EQ(pages.animated, std::vector<int>{1});
  // Two more periods wrap around the two items: from page 1 to 0 and on to 1.
  clock->advance(2 * kPeriod);
  EXPECT_EQ(pages.animated, (std::vector<int>{1, 0, 1}));
}

TEST(CarouselControllerTest, HoverPausesWithoutStoppingTheTimer) {
  auto clock = std::make_shared<testing::ManualClock>();
  FakePages pages;
  CarouselController carousel(pages.hooks(), 3, clock);
  pages.controller = &carousel;
  carousel.setHovered(true);
  // Four whole periods pass without a page turn while the timer keeps running, so after the hover
  // ends the next turn comes exactly one period later.
  clock->advance(4 * kPeriod);
  EXPECT_TRUE(pages.animated.empty());
  EXPECT_TRUE(carousel.timerRunning());
  carousel.setHovered(false);
  clock->advance(kPeriod);
  EXPECT_EQ(pages.animated, std::vector<int>{1});
}

TEST(CarouselControllerTest, PagesWrapAndShrinkingItemsJumpToTheNewLast) {
  auto clock = std::make_shared<testing::ManualClock>();
  FakePages pages;
  CarouselController carousel(pages.hooks(), 5, clock);
  pages.controller = &carousel;
  // With five items, -1 wraps to 4, 5 to 0 and 7 to 2. The final 2 is already the current page and
  // is still animated.
  for (int i : {-1, 5, 7, 2}) carousel.goToPage(i);
  EXPECT_EQ(pages.animated, (std::vector<int>{4, 0, 2, 2}));

  carousel.goToPage(4);
  // Page 4 no longer exists among three items, so the controller jumps to the last one, 2, without
  // animation. Repeating the same count must not jump again.
  carousel.didUpdateItems(3);
  EXPECT_EQ(carousel.currentIndex(), 2);
  EXPECT_EQ(pages.jumped, std::vector<int>{2});
  carousel.didUpdateItems(3);
  EXPECT_EQ(pages.jumped, std::vector<int>{2});
  carousel.didUpdateItems(1);
  EXPECT_EQ(carousel.currentIndex(), 0);
  EXPECT_FALSE(carousel.timerRunning());

  pages.attached = false;
  carousel.didUpdateItems(4);
  carousel.goToPage(3);
  // Five is the four calls of the loop plus goToPage(4); the call made while detached adds none.
  EXPECT_EQ(pages.animated.size(), 5u);
}

TEST(CubicCurveTest, MatchesTheTimingCurves) {
  for (const auto& curve : {kEaseInOutCubic, kEaseOutCubic}) {
    EXPECT_EQ(curve.transform(0), 0);
    EXPECT_EQ(curve.transform(1), 1);
    // Input outside 0 to 1 is held at the nearest end of the curve.
    EXPECT_EQ(curve.transform(-0.5), 0);
    EXPECT_EQ(curve.transform(2), 1);
    double last = 0;
    for (int i = 1; i <= 100; ++i) {
      const double value = curve.transform(i / 100.0);
      // The value may stand still but never fall, or an animation would run backwards.
      EXPECT_GE(value, last);
      last = value;
    }
  }
  // Its x control values mirror each other, so x = 0.5 is reached at the
  // curve parameter 0.5, where y = 3 * 0.045 / 8 + 3 * 1.0 / 8 + 1 / 8.
  EXPECT_NEAR(kEaseInOutCubic.transform(0.5), 0.516875, 1e-6);
  EXPECT_LT(kEaseInOutCubic.transform(0.2), 0.1);
  EXPECT_GT(kEaseOutCubic.transform(0.2), 0.4);
}

}  // namespace
}  // namespace tandrel
