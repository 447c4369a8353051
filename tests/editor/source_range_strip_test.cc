/*
 * Tests the strip's state without any widget: zoom, visible span, scroll offset, and the taps and
 * drags that seek, select or trim. A recorder builds a strip whose callbacks append to its
 * vectors, so a test can compare the calls and their order. Pixels turn into times through width,
 * zoom and offset: 1000 px over 100 s makes a pixel 100 ms at zoom 1 and 25 ms at zoom 4. Trim
 * tests set the segments and the selected id before the drag, because only the selected segment's
 * edges can be grabbed.
 */
#include "editor/source_range_strip.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "timeline_fixtures.h"

namespace tandrel {
namespace {

// A strip 1000 px wide over a 100 s source, recording what it reports.
struct StripRecorder {
  std::vector<int64_t> seeks;
  std::vector<std::string> selected;
  std::vector<std::tuple<std::string, int64_t, int64_t>> trims;
  // The time asked about, and whether the edge is a start.
  std::vector<std::pair<int64_t, bool>> snapAsks;

  // The callbacks hold this recorder's address, so it must outlive the returned strip and stay
  // where it is; the tests declare it first.
  SourceRangeStrip make(int64_t lengthMs = 100000, bool snapping = false) {
    SourceRangeStrip::Actions actions{
        .seek = [this](int64_t t) { seeks.push_back(t); },
        .onSelect = [this](const std::string& id) { selected.push_back(id); },
        .onTrim = [this](const std::string& id, int64_t s,
                         int64_t e) { trims.emplace_back(id, s, e); },
    };
    if (snapping) {
      // Snaps to whole seconds.
      actions.snapper = [this](int64_t t, bool isStart) {
        snapAsks.emplace_back(t, isStart);
        // Integer division rounds to the nearest second: 25600 + 500 = 26100, which is cut to 26
        // and gives 26000.
        return (t + 500) / 1000 * 1000;
      };
    }
    SourceRangeStrip strip(std::move(actions));
    strip.setSourceLength(lengthMs);
    strip.setWidth(1000);
    return strip;
  }
};

TEST(SourceRangeStrip, SpanIsAtLeastOneSecondButNeverMoreThanTheSource) {
  struct Case {
    int64_t lengthMs;
    double zoom;
    int64_t spanMs;
  };
  // The span is length / zoom, rounded, with the zoom held to 1..200. 60000 at 200 would be 300 ms
  // and is raised to 1000; a 700 ms source shows all of itself at any zoom. 100001 / 2 rounds up
  // to 50001, and an empty source still has a span of 1, not 0.
  const Case cases[] = {
      {700, 1, 700},        {700, 5, 700},         {700, 200, 700}, {60000, 1, 60000},
      {60000, 2.5, 24000},  {60000, 200, 1000},    {0, 1, 1},       {100001, 2, 50001},
      {100000, 1000, 1000}, {100000, 0.1, 100000},
  };
  for (const auto& c : cases) {
    StripRecorder recorder;
    auto strip = recorder.make(c.lengthMs);
    strip.zoomTo(c.zoom);
    EXPECT_EQ(strip.visibleSpanMs(), c.spanMs) << c.lengthMs << " at " << c.zoom;
    EXPECT_GE(strip.zoom(), 1);
    EXPECT_LE(strip.zoom(), 200);
  }
}

TEST(SourceRangeStrip, ZoomKeepsTheTimeUnderTheAnchorUnlessTheOffsetStopsIt) {
  StripRecorder recorder;
  auto strip = recorder.make();
  // x 250 shows 25000 before the zoom. The span becomes 25000, a quarter of which lies left of the
  // anchor: 25000 - 6250 = 18750.
  strip.zoomTo(4, 250.0);
  EXPECT_EQ(strip.offsetMs(), 18750);
  EXPECT_EQ(strip.timeAtX(250), 25000);
  strip.zoomTo(8);  // about the middle
  EXPECT_EQ(strip.timeAtX(500), 31250);
  // Back to the whole source: the offset can only be 0.
  strip.zoomTo(1, 100.0);
  EXPECT_EQ(strip.offsetMs(), 0);
  EXPECT_EQ(strip.timeAtX(100), 10000);
  strip.zoomTo(4, 1000.0);
  EXPECT_EQ(strip.offsetMs(), 75000);
  // Zooming out near the end: the offset stops at length - span.
  strip.zoomTo(2, 500.0);
  EXPECT_EQ(strip.offsetMs(), 50000);
  EXPECT_EQ(strip.timeAtX(500), 75000);
}

TEST(SourceRangeStrip, TimeAndPositionMapBothWays) {
  StripRecorder recorder;
  auto strip = recorder.make();
  strip.zoomTo(4, 0.0);
  strip.setOffset(40000);
  EXPECT_EQ(strip.timeAtX(0), 40000);
  // 0.02 px is half a millisecond at 25 ms a pixel.
  EXPECT_EQ(strip.timeAtX(0.02), 40001);  // rounds
  EXPECT_DOUBLE_EQ(strip.xOfTime(52500), 500);
  // Positions are not held to the strip: a time before the view gives a negative x. Times from
  // timeAtX() do stay within the source.
  EXPECT_DOUBLE_EQ(strip.xOfTime(30000), -400);
  strip.setOffset(-5);
  EXPECT_EQ(strip.offsetMs(), 0);
  EXPECT_EQ(strip.timeAtX(-50), 0);
  strip.setOffset(1000000);
  EXPECT_EQ(strip.offsetMs(), 75000);
  EXPECT_EQ(strip.timeAtX(5000), 100000);
}

TEST(SourceRangeStrip, WheelZoomsWithTheModifierAndScrollsWithout) {
  StripRecorder recorder;
  auto strip = recorder.make();
  strip.wheel(250, 0, -50, true);
  EXPECT_DOUBLE_EQ(strip.zoom(), 1.2);
  EXPECT_EQ(strip.timeAtX(250), 25000);
  strip.wheel(250, 0, 0, true);  // no vertical movement counts as up
  EXPECT_DOUBLE_EQ(strip.zoom(), 1.44);
  // One step down divides by the same 1.2 that a step up multiplies by, so the two cancel out.
  strip.wheel(250, 0, 50, true);
  EXPECT_DOUBLE_EQ(strip.zoom(), 1.44 * 0.8333333333333334);

  strip.zoomTo(4);  // span 25 s over 1000 px
  strip.setOffset(0);
  // 100 px at 25 ms a pixel is 2500 ms; the vertical 40 would have given 1000.
  strip.wheel(500, 100, 40, false);
  EXPECT_EQ(strip.offsetMs(), 2500);  // the horizontal delta wins
  strip.wheel(500, 0, 40, false);
  EXPECT_EQ(strip.offsetMs(), 3500);
  strip.wheel(500, 0, -1000, false);
  EXPECT_EQ(strip.offsetMs(), 0);
}

TEST(SourceRangeStrip, FollowsThePlayheadOnlyWhenZoomedAndNotDragging) {
  StripRecorder recorder;
  auto strip = recorder.make();
  EXPECT_FALSE(strip.follow(90000));  // zoom 1 shows everything
  EXPECT_EQ(strip.offsetMs(), 0);

  strip.zoomTo(4, 0.0);  // 0 .. 25000
  // The right edge of the view still counts as visible.
  EXPECT_FALSE(strip.follow(25000));
  // The result tells whether the view moved: 50000 lies outside, so the offset becomes 50000 -
  // 2500. Near the ends it is held to 0 and 75000.
  EXPECT_TRUE(strip.follow(50000));
  EXPECT_EQ(strip.offsetMs(), 47500);  // a tenth of the span in
  EXPECT_TRUE(strip.follow(1000));
  EXPECT_EQ(strip.offsetMs(), 0);
  EXPECT_TRUE(strip.follow(99000));
  EXPECT_EQ(strip.offsetMs(), 75000);

  strip.dragStart(500);
  EXPECT_FALSE(strip.follow(1000));
  strip.dragEnd();
  // The view stayed at 75000 during the drag, so the same time now moves it.
  EXPECT_TRUE(strip.follow(1000));
}

TEST(SourceRangeStrip, EdgesWithinSevenPixelsTrimAndTheStartEdgeWins) {
  // At zoom 1 a pixel is 100 ms: the segment's edges are at x 100 and 105.
  struct Case {
    double x;
    StripDrag drag;
    StripCursor cursor;
  };
  // At 103 and 107 both edges are in reach, and the start wins even where the end is nearer. 112
  // is exactly 7 px from the end and still grabs it; 112.5 does not.
  const Case cases[] = {
      {93, StripDrag::trimStart, StripCursor::resizeLeftRight},
      {100, StripDrag::trimStart, StripCursor::resizeLeftRight},
      {103, StripDrag::trimStart, StripCursor::resizeLeftRight},
      {107, StripDrag::trimStart, StripCursor::resizeLeftRight},
      {112, StripDrag::trimEnd, StripCursor::resizeLeftRight},
      {112.5, StripDrag::scrub, StripCursor::precise},
      {92.5, StripDrag::scrub, StripCursor::precise},
      {400, StripDrag::scrub, StripCursor::precise},
  };
  for (const auto& c : cases) {
    StripRecorder recorder;
    auto strip = recorder.make();
    // "other" has its edges at x 90 and 110, within 3 px of 92.5 and 112.5. Those two presses
    // still scrub, because it is not selected.
    strip.setSegments({testing::seg("other", 9000, 11000), testing::seg("a", 10000, 10500)});
    strip.setSelectedId("a");
    EXPECT_EQ(strip.hover(c.x), c.cursor != StripCursor::precise) << c.x;
    EXPECT_EQ(strip.cursor(), c.cursor) << c.x;
    strip.dragStart(c.x);
    EXPECT_EQ(strip.drag(), c.drag) << c.x;
    // Only a scrub seeks when it starts.
    EXPECT_EQ(recorder.seeks.size(), c.drag == StripDrag::scrub ? 1U : 0U) << c.x;
  }
  StripRecorder recorder;
  auto strip = recorder.make();
  strip.setSegments({testing::seg("a", 10000, 10500)});
  strip.dragStart(100);  // nothing selected: scrub
  EXPECT_EQ(strip.drag(), StripDrag::scrub);
  EXPECT_FALSE(strip.hover(100));
}

TEST(SourceRangeStrip, TapSelectsTheFirstSegmentThereAndSeeksAlways) {
  StripRecorder recorder;
  auto strip = recorder.make();
  strip.setSegments({testing::seg("hook", 20000, 30000), testing::seg("clip", 25000, 40000),
                     testing::seg("late", 60000, 70000)});
  // 27000 lies in both "hook" and "clip", and the earlier in the list is picked. 50000 lies in
  // neither, so that tap only seeks.
  strip.tap(270);
  strip.tap(350);
  strip.tap(500);
  strip.tap(300);  // an end is inside
  EXPECT_EQ(recorder.selected, (std::vector<std::string>{"hook", "clip", "hook"}));
  EXPECT_EQ(recorder.seeks, (std::vector<int64_t>{27000, 35000, 50000, 30000}));
}

TEST(SourceRangeStrip, TrimsKeepThreeHundredMillisecondsAndStayInTheSource) {
  struct Case {
    const char* name;
    ReelSegment segment;
    double pressX;
    double toX;
    std::vector<std::tuple<std::string, int64_t, int64_t>> trims;
    int64_t lastSeek;
  };
  const Case cases[] = {
      {"start moves", testing::seg("s", 10000, 20000), 100, 150, {{"s", 15000, 20000}}, 15000},
      {"start stops before the end",
       testing::seg("s", 10000, 20000),
       100,
       400,
       {{"s", 19700, 20000}},
       19700},
      {"start stops at 0", testing::seg("s", 10000, 20000), 100, -50, {{"s", 0, 20000}}, 0},
      {"end moves", testing::seg("s", 10000, 20000), 200, 250, {{"s", 10000, 25000}}, 25000},
      {"end stops after the start",
       testing::seg("s", 10000, 20000),
       200,
       20,
       {{"s", 10000, 10300}},
       10300},
      {"end stops at the source's end",
       testing::seg("s", 10000, 20000),
       200,
       1200,
       {{"s", 10000, 100000}},
       100000},
  };
  for (const auto& c : cases) {
    StripRecorder recorder;
    auto strip = recorder.make();
    strip.setSegments({c.segment});
    strip.setSelectedId("s");
    strip.dragStart(c.pressX);
    strip.dragUpdate(c.toX);
    strip.dragEnd();
    EXPECT_EQ(recorder.trims, c.trims) << c.name;
    ASSERT_FALSE(recorder.seeks.empty()) << c.name;
    // The player is sent to the edge as limited, not to the pointer: a drag to x 400 means 40000,
    // but the start stops at 20000 - 300 = 19700.
    EXPECT_EQ(recorder.seeks.back(), c.lastSeek) << c.name;
    EXPECT_EQ(strip.drag(), StripDrag::none);
  }
  // A segment shorter than 300 ms at an end of its source leaves the edge no
  // room: no trim, and the player still follows the pointer. At zoom 200 a
  // pixel is a millisecond.
  const std::tuple<ReelSegment, int64_t, double, double, int64_t> crossing[] = {
      {testing::seg("s", 99800, 100000), 99000, 1000, 990, 99990},
      {testing::seg("s", 0, 200), 0, 0, 10, 10},
  };
  for (const auto& [segment, offset, pressX, toX, seek] : crossing) {
    StripRecorder recorder;
    auto strip = recorder.make();
    strip.zoomTo(200);
    // Set after the zoom, which moves the offset itself.
    strip.setOffset(offset);
    strip.setSegments({segment});
    strip.setSelectedId("s");
    strip.dragStart(pressX);
    // Shows that the press did grab an edge, so the absence of trims comes from the limits.
    EXPECT_NE(strip.drag(), StripDrag::scrub);
    strip.dragUpdate(toX);
    EXPECT_TRUE(recorder.trims.empty()) << segment.startMs;
    EXPECT_EQ(recorder.seeks, std::vector<int64_t>{seek}) << segment.startMs;
  }
}

TEST(SourceRangeStrip, TrimsAskTheSnapperWithTheEdgeKind) {
  StripRecorder recorder;
  auto strip = recorder.make(100000, true);
  strip.setSegments({testing::seg("s", 10000, 20000)});
  strip.setSelectedId("s");
  strip.dragStart(100);
  strip.dragUpdate(123.4);  // 12340 snaps to 12000
  strip.dragEnd();
  // The strip does not change its segments on a trim; their owner would. The second trim therefore
  // still reports the start as 10000, not 12000.
  strip.dragStart(200);
  strip.dragUpdate(256);  // 25600 snaps to 26000
  strip.dragEnd();
  strip.dragStart(500);  // a scrub never snaps
  strip.dragUpdate(520);
  EXPECT_EQ(recorder.snapAsks,
            (std::vector<std::pair<int64_t, bool>>{{12340, true}, {25600, false}}));
  EXPECT_EQ(recorder.trims, (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                                {"s", 12000, 20000}, {"s", 10000, 26000}}));
  EXPECT_EQ(recorder.seeks.back(), 52000);
}

TEST(SourceRangeStrip, AnotherSourceResetsZoomAndOffset) {
  StripRecorder recorder;
  auto strip = recorder.make();
  strip.zoomTo(10, 900.0);
  // The same length as before counts as the same source, so the view is kept; only a different
  // length resets it.
  strip.setSourceLength(100000);
  EXPECT_DOUBLE_EQ(strip.zoom(), 10);
  EXPECT_GT(strip.offsetMs(), 0);
  strip.setSegments({testing::seg("s", 0, 1000)});
  strip.setSelectedId("s");
  EXPECT_DOUBLE_EQ(strip.zoom(), 10);
  strip.setSourceLength(50000);
  EXPECT_DOUBLE_EQ(strip.zoom(), 1);
  EXPECT_EQ(strip.offsetMs(), 0);
}

}  // namespace
}  // namespace tandrel
