/*
 * Tests the keyframe graph from its pure functions up to the live widget. The model tests feed key
 * lists, times and pixel positions straight to the functions for spans, axis, drags and easing.
 * The painter test draws onto image surfaces and reads single pixels back. The widget tests close
 * the loop over a real controller: a pointer gesture calls onChanged, the fixture stores the keys,
 * and the controller's listener hands the graph fresh inputs. That refresh runs while a drag is
 * still going on, so the drag state has to survive it.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairomm/surface.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/choice_chips.h"
#include "editor/keyframe_graph_model.h"
#include "editor/ui/inspector/keyframe_graph.h"
#include "editor/ui/inspector/keyframe_painters.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/ops/keyframes.h"
#include "timeline/placed_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Reduces a key list to its times, so that a failed comparison is about positions only and not
// about values or easing.
std::vector<int64_t> timesOf(const KeyframeList& keys) {
  std::vector<int64_t> times;
  for (const Keyframe& k : keys) times.push_back(k.time);
  return times;
}

// Its control points are (0, 0) and (0.58, 1). Equality also looks at the preset, so a custom
// easing with the same points is still a different value.
const Easing kEaseOut = Easing::forPreset(EasePreset::easeOut);

TEST(KeyframeGraphModel, SpansFollowThePlayheadUntilOneIsChosen) {
  const KeyframeList two{{.time = 0}, {.time = 1000}};
  const KeyframeList three{{.time = 200}, {.time = 1000}, {.time = 2000}};
  struct Case {
    const char* name;
    const KeyframeList* keys;
    std::optional<int> chosen;
    int64_t playhead;
    int span;
  };
  // A list of n keys has n - 1 spans, numbered from 0. With two keys the chosen span 3 is
  // therefore clamped to 0. Without a choice, a playhead outside the keys takes the nearest end
  // span: 100 gives span 0 and 9000 gives span 1.
  const std::vector<Case> cases = {
      {"two keys: the one span, before", &two, std::nullopt, -500, 0},
      {"two keys: the one span, after", &two, std::nullopt, 5000, 0},
      {"two keys: a chosen span is clamped", &two, 3, 0, 0},
      {"before the first key", &three, std::nullopt, 100, 0},
      {"inside the second span", &three, std::nullopt, 1000, 1},
      {"after the last key", &three, std::nullopt, 9000, 1},
      {"a chosen span wins", &three, 0, 1500, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selectedKeyframeSpan(*c.keys, c.chosen, c.playhead), c.span);
  }
  // The key at 1000 ends span 0 and starts span 1. This lookup returns the first match, 0, while
  // the playhead case above yields 1 for the same time. It also does no clamping: a time before
  // the first key has no span.
  EXPECT_EQ(keyframeSpanAt(three, 1000), 0) << "the first span holding the time";
  EXPECT_EQ(keyframeSpanAt(three, 100), std::nullopt);
}

TEST(KeyframeGraphModel, AxisLanesAndSampleCount) {
  // Both keys and the duration are 0, which would give an axis of zero length. Keeping hi at 1
  // avoids a division by zero in xOf.
  const KeyframeList atZero{{.time = 0}, {.time = 0, .opacity = 0.2}};
  const auto axis = KeyframeGraphAxis::of(atZero, 0);
  EXPECT_EQ(axis.lo, 0);
  EXPECT_EQ(axis.hi, 1) << "hi stays above lo";
  EXPECT_TRUE(std::isfinite(axis.xOf(0, 300)));
  // The axis covers the keys as well as the placement: the key at 4000 lies past the duration 3000
  // and pushes hi out, and the key at -200 pulls lo below 0.
  const auto negative = KeyframeGraphAxis::of(KeyframeList{{.time = -200}, {.time = 4000}}, 3000);
  EXPECT_EQ(negative.lo, -200);
  EXPECT_EQ(negative.hi, 4000);
  // The range of 4200 ms over 420 px is 10 ms per pixel, so x = 105 is 1050 ms after lo: -200 +
  // 1050 = 850.
  EXPECT_EQ(negative.timeAt(105, 420), 850);

  EXPECT_EQ(shownKeyframeLanes(atZero), std::vector<int>{3}) << "opacity alone differs";
  // A difference of 1e-7 in x counts as no change, so only the rotation lane, number 4, is shown.
  const KeyframeList tiny{{.time = 0, .x = 0.5}, {.time = 10, .x = 0.5 + 1e-7, .rotation = 90}};
  EXPECT_EQ(shownKeyframeLanes(tiny), std::vector<int>{4});

  // One sample per two pixels: 340 px gives 170. A 3 px graph still gets 2, the fewest points that
  // make a line.
  EXPECT_EQ(keyframeGraphSampleCount(340), 170);
  EXPECT_EQ(keyframeGraphSampleCount(3), 2);
}

TEST(KeyframeGraphModel, DragsStopAtZeroNeighboursAndTheDuration) {
  const KeyframeList keys{{.time = 100}, {.time = 1000}, {.time = 2000}};
  struct Case {
    const char* name;
    int index;
    int64_t to;
    std::optional<std::vector<int64_t>> times;
  };
  // A key stays at least 1 ms from its neighbours, so the middle one is held between 101 and 1999.
  // The outer keys stop at 0 and at the duration 3000 passed below. A move that ends where it
  // began returns nullopt, which spares the caller an empty commit.
  const std::vector<Case> cases = {
      {"first key left", 0, -500, std::vector<int64_t>{0, 1000, 2000}},
      {"middle key left", 1, 0, std::vector<int64_t>{100, 101, 2000}},
      {"middle key right", 1, 5000, std::vector<int64_t>{100, 1999, 2000}},
      {"last key right", 2, 9000, std::vector<int64_t>{100, 1000, 3000}},
      {"no change", 1, 1000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto moved = keysWithMovedKeyframe(keys, c.index, c.to, 3000);
    // Stops here on a mismatch, because the next step dereferences both optionals.
    ASSERT_EQ(moved.has_value(), c.times.has_value());
    if (moved) {
      EXPECT_EQ(timesOf(*moved), *c.times);
    }
  }
  // With both neighbours at 500 the limits would be 501 and 499, a range with no valid position.
  const KeyframeList together{{.time = 500}, {.time = 500}, {.time = 500}};
  EXPECT_EQ(keysWithMovedKeyframe(together, 1, 300, 3000), std::nullopt)
      << "bounds that cross move nothing";
}

TEST(KeyframeGraphModel, CurveChipsAndApplyToAll) {
  // Changing from a preset to custom keeps the control points, so the curve does not jump when the
  // user starts to edit it.
  EXPECT_EQ(easingForPresetChip(kEaseOut, EasePreset::custom), Easing::custom(0, 0, 0.58, 1));
  // A default easing is linear and has no bend to keep, so custom begins from a visibly curved
  // shape instead.
  EXPECT_EQ(easingForPresetChip(Easing{}, EasePreset::custom), Easing::custom(0.25, 0.1, 0.25, 1));
  // Both control points lie on the diagonal, at (0.3, 0.3) and (0.6, 0.6), which draws a straight
  // line.
  EXPECT_EQ(easingForPresetChip(Easing::custom(0.3, 0.3, 0.6, 0.6), EasePreset::custom),
            Easing::forPreset(EasePreset::custom))
      << "a straight custom curve counts as linear";
  EXPECT_EQ(easingForPresetChip(kEaseOut, EasePreset::easeIn),
            Easing::forPreset(EasePreset::easeIn));

  const Easing last = Easing::forPreset(EasePreset::easeInOut);
  // The easing of a key shapes the span that starts at it. The last key starts none, so its
  // distinct easing shows whether applying to all spans leaves it alone.
  const KeyframeList keys{{.time = 0}, {.time = 10}, {.time = 20, .easing = last}};
  const KeyframeList all = setSpanEasing(keys, 1, kEaseOut, true);
  EXPECT_EQ(all[0].easing, kEaseOut);
  EXPECT_EQ(all[1].easing, kEaseOut);
  EXPECT_EQ(all[2].easing, last);
  const KeyframeList one = setSpanEasing(keys, 1, kEaseOut, false);
  EXPECT_EQ(one[0].easing, Easing{});
  EXPECT_EQ(one[1].easing, kEaseOut);
}

TEST(KeyframeGraphModel, BezierMappingAndHandles) {
  // In a 96 px box x uses the full width, while y runs from 80 for 0 up to 16 for 1. The 16 px
  // above and below leave room for overshoot, and pixel y = 48 maps to (80 - 48) / 64 = 0.5.
  EXPECT_DOUBLE_EQ(bezierPositionOf(0, 0, 96).y, 80);
  EXPECT_DOUBLE_EQ(bezierPositionOf(1, 1, 96).y, 16);
  const BezierPoint back = bezierPointAt(48, 48, 96);
  EXPECT_DOUBLE_EQ(back.x, 0.5);
  EXPECT_DOUBLE_EQ(back.y, 0.5);
  struct Case {
    int handle;
    double px, py;
    double x, y;
  };
  // Handles may leave the unit square vertically but not horizontally: x is held in 0..1 and y in
  // -0.5..1.5. For example py = -1000 would be (80 + 1000) / 64 = 16.875 and becomes 1.5.
  const std::vector<Case> cases = {
      {1, -400, -1000, 0, 1.5},
      {1, 900, 1000, 1, -0.5},
      {2, -50, 1000, 0, -0.5},
      {2, 500, -500, 1, 1.5},
  };
  for (const auto& c : cases) {
    const Easing moved = easingWithHandleAt(kEaseOut, c.handle, c.px, c.py, 96);
    EXPECT_EQ(moved.preset, EasePreset::custom);
    EXPECT_DOUBLE_EQ(c.handle == 1 ? moved.x1 : moved.x2, c.x);
    EXPECT_DOUBLE_EQ(c.handle == 1 ? moved.y1 : moved.y2, c.y);
  }
  // Handle 1 of ease-out sits on the origin, handle 2 at (0.58, 1).
  EXPECT_EQ(nearerBezierHandle(kEaseOut, 0, 80, 96), 1);
  // Handle 2 is drawn at (55.68, 16), a little over 4 px from this point, while handle 1 is at (0,
  // 80).
  EXPECT_EQ(nearerBezierHandle(kEaseOut, 60, 16, 96), 2);
  const Easing same = Easing::custom(0.5, 0.5, 0.5, 0.5);
  EXPECT_EQ(nearerBezierHandle(same, 48, 48, 96), 1) << "a tie takes handle 1";
}

// The colour of one pixel of an image surface, 0..255 per channel.
struct Pixel {
  int r, g, b;
};
Pixel pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  // Cairo may hold back drawing, so the surface has to be flushed before its memory is read
  // directly.
  surface->flush();
  // Rows are stepped by the stride, which can be larger than width * 4. FORMAT_ARGB32 is a 32-bit
  // value in native byte order, so on a little-endian machine the bytes are blue, green, red,
  // alpha.
  const unsigned char* p =
      surface->get_data() + std::ptrdiff_t(y) * surface->get_stride() + std::ptrdiff_t(x) * 4;
  return {p[2], p[1], p[0]};
}

TEST(KeyframePainters, DrawThePartsAndRepaintOnlyWhenInputsChange) {
  // Opacity falls linearly from 1 to 0; the last key is curved.
  const KeyframeList keys{{.time = 0, .opacity = 1},
                          {.time = 1000, .opacity = 0, .easing = kEaseOut}};
  // The axis runs from 0 to 2000 over 200 px, 10 ms per pixel. The playhead at 1505 therefore
  // falls at x = 150.5, the middle of pixel column 150.
  KeyframeGraphPainter painter{.keyframes = keys,
                               .lanes = shownKeyframeLanes(keys),
                               .selectedSpan = 0,
                               .axis = KeyframeGraphAxis::of(keys, 2000),
                               .playheadMs = 1505};
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 120);
  auto cr = Cairo::Context::create(surface);
  // An opaque black ground makes the readings below depend on the painted parts alone, since the
  // stored channels are premultiplied by alpha.
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  painter.paint(cr, 200, 120);
  const Pixel playhead = pixelAt(surface, 150, 60);
  EXPECT_GT(playhead.r, 240);
  EXPECT_GT(playhead.b, 240);
  // The first key sits at x = 0 and the second at x = 100, so the two samples are taken just to
  // the right of each centre.
  const Pixel linearDiamond = pixelAt(surface, 1, 113);
  EXPECT_GT(linearDiamond.g, 150) << "a linear key in the neutral colour";
  const Pixel curvedDiamond = pixelAt(surface, 102, 113);
  EXPECT_GT(curvedDiamond.r, 200) << "a curved key in the primary colour";
  EXPECT_LT(curvedDiamond.g, 120);
  // Halfway the opacity curve (amber) is halfway between y = 8 and y = 102.
  const Pixel curve = pixelAt(surface, 50, 55);
  EXPECT_GT(curve.r, 200);
  EXPECT_GT(curve.g, 150);
  EXPECT_LT(curve.b, 120);

  KeyframeGraphPainter same = painter;
  EXPECT_FALSE(same.shouldRepaint(painter));
  KeyframeGraphPainter equalCopy = painter;
  // The values are equal but the list is a new object, and that alone asks for a repaint: lists
  // are compared by identity, not element by element.
  equalCopy.keyframes = keys.toVector();
  EXPECT_TRUE(equalCopy.shouldRepaint(painter)) << "a new list object";
  KeyframeGraphPainter moved = painter;
  moved.playheadMs = 1520;
  EXPECT_TRUE(moved.shouldRepaint(painter));

  const BezierEasePainter ease{.easing = kEaseOut};
  EXPECT_FALSE(BezierEasePainter{.easing = kEaseOut}.shouldRepaint(ease));
  // The curve is the same, yet the preset differs, and that is enough to repaint.
  EXPECT_TRUE(BezierEasePainter{.easing = Easing::custom(0, 0, 0.58, 1)}.shouldRepaint(ease));
  auto square = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 96, 96);
  ease.paint(Cairo::Context::create(square), 96, 96);
  // Handle 2 of ease-out lies at x = 0.58 * 96 = 55.68 and, for y = 1, at pixel row 16.
  const Pixel handle2 = pixelAt(square, int(0.58 * 96), 16);
  EXPECT_GT(handle2.r, 200);
  EXPECT_LT(handle2.g, 120);
}

// A graph in a window over a real controller: "b" plays source 10000..14000
// at 4000 with keys at placement times 0, 1000 and 3000.
class KeyframeGraphWidgetTest : public ::testing::Test {
 protected:
  KeyframeGraphWidgetTest() {
    // The texts must be set before a graph is built, because a test below compares the English
    // legend label.
    setCurrentTexts(AppLocalizations::forLocale("en"));
    // Keys are stored in source time. Segment "b" starts at source 10000, so 11000 in the settings
    // is 1000 in the placement times the graph works with.
    controller_ = testing::makeController(
        {testing::seg("a", 0, 4000), testing::seg("b", 10000, 14000)},
        testing::withSettings({}, "b", [](SegmentSettings& s) {
          s.keyframes = KeyframeList{{.time = 10000, .x = 0.1},
                                     {.time = 11000, .x = 0.5, .easing = kEaseOut},
                                     {.time = 13000, .x = 0.2}};
        }));
  }
  ~KeyframeGraphWidgetTest() override {
    // The listener captures this and uses graph_, so it is removed before the members it reaches
    // are destroyed.
    if (listener_) controller_->removeListener(*listener_);
  }

  KeyframeGraph::Inputs inputs() {
    // The placement is looked up anew on each call, so every refresh shows what the last commit
    // stored.
    const PlacedSegment& p = *controller_->layout().placementOf("b");
    return {.keyframes = p.keyframesInPlacement(),
            .itemStartMs = p.startMs,
            .durationMs = p.durationMs,
            .playheadMs = playhead_,
            .onChanged =
                [this](const KeyframeList& keys, const std::optional<std::string>& key) {
                  // The key is recorded as well as passed on: commits of one gesture share a key
                  // and merge into one undo step.
                  keys_.push_back(key);
                  storeSegmentKeyframes(*controller_, "b", keys, key);
                },
            .onSeek = [this](int64_t t) { seeks_.push_back(t); }};
  }

  // Shows the graph 400 px wide; the owner refreshes it on every commit.
  KeyframeGraph& show() {
    graph_ = Gtk::make_managed<KeyframeGraph>(inputs());
    // Stands in for the owning inspector: each controller change builds new inputs, also in the
    // middle of a drag.
    listener_ = controller_->addListener([this] { graph_->setInputs(inputs()); });
    window_.show(*graph_);
    return *graph_;
  }
  // Uses the painter's present axis and the allocated width, so it gives a useful position only
  // after show().
  double xOf(int64_t t) {
    return graph_->painter().axis.xOf(double(t), graph_->graphArea().get_allocated_width());
  }
  std::vector<int64_t> placementTimes() {
    return timesOf(controller_->layout().placementOf("b")->keyframesInPlacement());
  }

  // Declared ahead of window_ because members are built in this order and GTK has to be ready
  // before the window is made.
  struct Themed {
    Themed() { testing::ensureThemedGtk(); }
  } themed_;
  std::unique_ptr<TimelineController> controller_;
  testing::TestWindow window_{400, 360};
  KeyframeGraph* graph_ = nullptr;
  std::optional<TimelineController::ListenerId> listener_;
  // Timeline time: 4500 is 500 ms into "b", inside its first span.
  int64_t playhead_ = 4500;
  std::vector<std::optional<std::string>> keys_;
  std::vector<int64_t> seeks_;
};

TEST_F(KeyframeGraphWidgetTest, OneKeyShowsAnEmptyBox) {
  // Builds its own graph without a listener, so the destructor has nothing to remove. A single key
  // forms no span, and the widget should then take up no height.
  auto* graph = Gtk::make_managed<KeyframeGraph>(
      KeyframeGraph::Inputs{.keyframes = KeyframeList{{.time = 0}}, .durationMs = 1000});
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*graph, Gtk::PACK_SHRINK);
  window_.show(*column);
  int minimum = 0;
  int natural = 0;
  graph->get_preferred_height(minimum, natural);
  EXPECT_EQ(natural, 0);
  EXPECT_FALSE(graph->graphArea().get_mapped());
}

TEST_F(KeyframeGraphWidgetTest, ADragAcrossTenCommitsKeepsMovingTheKey) {
  KeyframeGraph& graph = show();
  // Only x differs between the three keys, so no other lane appears in the legend.
  EXPECT_EQ(graph.legendLabels(), (std::vector<std::string>{"Position X"}));
  testing::PointerEvents pointer(graph.graphArea());
  const double startX = xOf(1000);
  pointer.press(startX, 40, 1000);
  for (int step = 1; step <= 10; ++step) {
    pointer.drag(startX + step * 8, 40, guint32(1000 + step * 16));
    // Lets the refresh from this commit reach the graph before the next movement. The drag index
    // must still name key 1 after its key list was replaced.
    testing::settle();
    ASSERT_EQ(graph.dragIndex(), 1) << "step " << step;
  }
  pointer.release(startX + 80, 40, 1200);
  testing::settle();
  const int64_t expected =
      graph.painter().axis.timeAt(startX + 80, graph.graphArea().get_allocated_width());
  EXPECT_EQ(placementTimes(), (std::vector<int64_t>{0, expected, 3000}));
  // At 10 ms per pixel 80 px is about 800 ms, well short of the neighbour at 3000, so no limit
  // affects the result.
  EXPECT_GT(expected, 1150);
  EXPECT_EQ(controller_->undoCount(), 1u) << "one gesture, one undo step";
  for (const auto& key : keys_) EXPECT_EQ(key, "kf-graph-time");
  EXPECT_EQ(graph.dragIndex(), std::nullopt);
  EXPECT_TRUE(seeks_.empty());
}

TEST_F(KeyframeGraphWidgetTest, ADragAwayFromEveryKeyMovesNothingAndAClickPicksASpan) {
  KeyframeGraph& graph = show();
  testing::PointerEvents pointer(graph.graphArea());
  // 10 px beside the key is too far to grab it, so the gesture must commit nothing.
  const double x = xOf(1000) + 10;
  pointer.press(x, 40, 1000);
  pointer.drag(x + 40, 40, 1020);
  pointer.release(x + 40, 40, 1040);
  testing::settle();
  EXPECT_TRUE(keys_.empty());

  EXPECT_EQ(graph.currentSpan(), 0) << "the playhead's span";
  EXPECT_EQ(graph.presetChips().selected(), EasePreset::linear);
  pointer.click(xOf(2000), 40, 2000);
  testing::settle();
  EXPECT_EQ(graph.currentSpan(), 1);
  EXPECT_EQ(graph.presetChips().selected(), EasePreset::easeOut);
  // One entry proves that the drag above did not seek; only the click did. Seeks are in timeline
  // time, so the placement start 4000 is added, with some tolerance for pixel positions.
  ASSERT_EQ(seeks_.size(), 1u);
  EXPECT_NEAR(double(seeks_[0]), 4000 + 2000, 15);

  graph.presetChips().chipOf(EasePreset::custom)->clicked();
  testing::settle();
  EXPECT_EQ(controller_->layout().placementOf("b")->keyframesInPlacement()[1].easing,
            Easing::custom(0, 0, 0.58, 1));
  EXPECT_EQ(graph.presetChips().selected(), EasePreset::custom);
  // A chip press is a single action and carries no merge key.
  EXPECT_EQ(keys_.back(), std::nullopt);
}

TEST_F(KeyframeGraphWidgetTest, TheCurveEditorDragsAHandleThroughRefreshes) {
  playhead_ = 5500;  // inside the ease-out span
  KeyframeGraph& graph = show();
  BezierEaseEditor& editor = graph.easeEditor();
  testing::PointerEvents pointer(editor);
  const BezierPoint two = bezierPositionOf(0.58, 1, BezierEaseEditor::kSize);
  pointer.press(two.x, two.y, 1000);
  // The pointer leaves the box at the top, and a refresh follows while the button is still down.
  // The handle must stay active through it.
  pointer.drag(two.x + 5, two.y - 200, 1016);
  testing::settle();
  pointer.drag(200, -300, 1032);
  testing::settle();
  EXPECT_EQ(editor.activeHandle(), 2);
  pointer.release(200, -300, 1048);
  testing::settle();
  const Easing stored = controller_->layout().placementOf("b")->keyframesInPlacement()[1].easing;
  // The pointer ended far to the right and far above, so x stops at 1 and y at 1.5. Handle 1 keeps
  // its (0, 0).
  EXPECT_EQ(stored, Easing::custom(0, 0, 1, 1.5));
  EXPECT_EQ(keys_.back(), "kf-graph-bezier");
  EXPECT_EQ(controller_->undoCount(), 1u);
  EXPECT_EQ(editor.activeHandle(), std::nullopt);
}

}  // namespace
}  // namespace tandrel
