/*
 * Tests the GTK view around the strip in a real window: its tool row, the drawing area and the
 * cursor. The fixture gives the view callbacks that log seeks, selections and trims, and a painter
 * that draws nothing but notes each paint and its position. Input comes through the tool row's
 * widgets, a position notifier or made-up pointer events. Results are read from the strip, the
 * widgets and the logs, and repaints are waited for in the main loop.
 */
#include "editor/ui/source_range_strip_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "l10n/app_localizations.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// A 60 s source on a strip 600 px wide (100 ms a pixel at zoom 1), drawn by
// a painter that counts its paints.
class SourceRangeStripViewTest : public ::testing::Test {
 protected:
  SourceRangeStripViewTest() {
    testing::ensureThemedGtk();
    SourceRangeStrip::Actions actions{
        .seek = [this](int64_t t) { seeks.push_back(t); },
        .onSelect =
            [this](const std::string& id) {
              selected.push_back(id);
              // Hands the pick back to the view as its owner would; the edge drags in the pointer
              // test depend on this selection.
              view->setSelectedId(id);
            },
        .onTrim = [this](const std::string& id, int64_t s,
                         int64_t e) { trims.emplace_back(id, s, e); },
    };
    // A managed widget belongs to the container it is put in, so the fixture keeps a plain pointer
    // and does not delete it.
    view = Gtk::manage(new SourceRangeStripView(
        std::move(actions), [this](const auto&, const SourceStripScene& scene, double, double) {
          ++paints;
          paintedPosition = scene.positionMs;
        }));
    view->set_size_request(600, -1);
    view->setSourceLength(60000);
    view->setSegments({testing::seg("a", 10000, 20000), testing::seg("b", 30000, 40000)});
    view->setPosition(&position);
    window.show(*view);
    testing::activateWindow(window.window());
  }

  testing::GtkReady gtk;
  testing::TestWindow window{600, 240};
  ValueNotifier<int64_t> position{0};
  SourceRangeStripView* view = nullptr;
  std::vector<int64_t> seeks;
  std::vector<std::string> selected;
  std::vector<std::tuple<std::string, int64_t, int64_t>> trims;
  int paints = 0;
  // No position in these tests is negative, so -1 means that nothing has been painted yet.
  int64_t paintedPosition = -1;
};

TEST_F(SourceRangeStripViewTest, ToolRowZoomsAndShowsTheRange) {
  ASSERT_EQ(view->area().get_allocated_width(), 600);
  EXPECT_EQ(view->area().get_allocated_height(), SourceRangeStripView::kStripHeight);
  EXPECT_EQ(view->zoomSlider().get_allocated_width() >= SourceRangeStripView::kZoomSliderWidth,
            true);
  const auto texts = AppLocalizations::of(*view);
  EXPECT_EQ(view->zoomOutButton().get_tooltip_text(), texts.zoomOutWithScroll());
  EXPECT_EQ(view->zoomInButton().get_tooltip_text(), texts.zoomIn());
  EXPECT_EQ(view->fitButton().get_label(), texts.zoomFit());

  EXPECT_EQ(view->rangeLabel().get_text(), "00:00 – 01:00");
  EXPECT_FALSE(view->scrollSlider().get_visible());
  // The span becomes 60000 / 1.5 = 40000 about the middle, so the offset is 10000 and can go up to
  // 20000, the scroll slider's upper end.
  view->zoomInButton().clicked();
  EXPECT_DOUBLE_EQ(view->strip().zoom(), 1.5);
  EXPECT_EQ(view->rangeLabel().get_text(), "00:10 – 00:50");
  EXPECT_TRUE(view->scrollSlider().get_visible());
  EXPECT_DOUBLE_EQ(view->scrollSlider().get_adjustment()->get_upper(), 20000);
  EXPECT_DOUBLE_EQ(view->scrollSlider().get_value(), 10000);
  // The slider works on the base 10 logarithm of the zoom.
  EXPECT_NEAR(view->zoomSlider().get_value(), std::log10(1.5), 1e-9);

  view->scrollSlider().set_value(20000.4);
  EXPECT_EQ(view->strip().offsetMs(), 20000);
  EXPECT_EQ(view->rangeLabel().get_text(), "00:20 – 01:00");

  // The slider's track goes past the largest zoom.
  view->zoomSlider().set_value(SourceRangeStripView::kZoomSliderMax);
  EXPECT_DOUBLE_EQ(view->strip().zoom(), 200);
  view->zoomSlider().set_value(std::log10(20.0));
  EXPECT_NEAR(view->strip().zoom(), 20, 1e-9);
  view->zoomOutButton().clicked();
  EXPECT_NEAR(view->strip().zoom(), 20 / 1.5, 1e-9);
  view->fitButton().clicked();
  EXPECT_DOUBLE_EQ(view->strip().zoom(), 1);
  EXPECT_FALSE(view->scrollSlider().get_visible());
}

TEST_F(SourceRangeStripViewTest, PositionChangesRepaintTheStripAreaAlone) {
  view->zoomTo(2);  // 15 s .. 45 s
  // Lets the effects of the zoom finish, so they are not counted below.
  testing::settle();
  int toolRowChanges = 0;
  auto counted = [&toolRowChanges] { ++toolRowChanges; };
  std::vector<sigc::connection> watches{
      view->rangeLabel().property_label().signal_changed().connect(counted),
      view->zoomSlider().signal_value_changed().connect(counted),
      view->scrollSlider().signal_value_changed().connect(counted),
      view->scrollSlider().property_visible().signal_changed().connect(counted)};
  const int paintsBefore = paints;
  for (int i = 0; i < 50; ++i) {
    const int before = paints;
    position.set(20000 + i * 33);
    // Each step waits for its own paint: GTK can merge several redraw requests into one, and the
    // count would then fall short of 50.
    if (!testing::waitUntil([&] { return paints > before; })) {
      ADD_FAILURE() << "no paint after position " << i;
      // Stops at the first missing paint instead of waiting out the remaining steps.
      break;
    }
  }
  // The positions run from 20000 to 21617, all within the view, so the strip has no cause to
  // follow and the tool row must stay untouched.
  EXPECT_EQ(toolRowChanges, 0);
  // The next step does change the tool row, and the handlers refer to a local counter, so they are
  // cut off here.
  for (auto& watch : watches) watch.disconnect();
  EXPECT_GE(paints - paintsBefore, 50);
  EXPECT_EQ(paintedPosition, 20000 + 49 * 33);

  // Past the view the strip follows, and the tool row shows it.
  position.set(50000);
  EXPECT_EQ(view->strip().offsetMs(), 30000);  // clamped: 50000 - 3000 > 60000 - 30000
  EXPECT_EQ(view->rangeLabel().get_text(), "00:30 – 01:00");

  // Another position notifier takes the listener over.
  ValueNotifier<int64_t> other(1000);
  view->setPosition(&other);
  ASSERT_TRUE(testing::waitUntil([&] { return paintedPosition == 1000; }));
  position.set(40000);
  // Nothing should happen, so there is no condition to wait for; the loop runs for a while to let
  // a stray repaint show.
  testing::pumpFor(100);
  EXPECT_EQ(paintedPosition, 1000);
  other.set(35000);
  EXPECT_TRUE(testing::waitUntil([&] { return paintedPosition == 35000; }));
  // The view lives on in the fixture after this local notifier is gone, so it has to let go of it
  // first.
  view->setPosition(nullptr);
}

TEST_F(SourceRangeStripViewTest, PointerPicksScrubsTrimsAndZooms) {
  testing::PointerEvents pointer(view->area());
  const double y = 50;
  pointer.click(150, y, 1000);  // 15 s, inside "a"
  EXPECT_EQ(selected, std::vector<std::string>{"a"});
  EXPECT_EQ(seeks, std::vector<int64_t>{15000});

  // Near the start edge the cursor says so, and a drag trims the start.
  pointer.press(103, y, 2000);
  pointer.drag(110, y, 2010);
  pointer.drag(130, y, 2020);
  pointer.release(130, y, 2030);
  // The edge goes to the pointer's own time, not by the distance moved: x 110 gives 11000, though
  // the press was 3 px off the edge.
  EXPECT_EQ(trims, (std::vector<std::tuple<std::string, int64_t, int64_t>>{{"a", 11000, 20000},
                                                                           {"a", 13000, 20000}}));
  EXPECT_EQ(seeks.back(), 13000);
  EXPECT_EQ(view->strip().drag(), StripDrag::none);

  // Elsewhere a drag scrubs.
  seeks.clear();
  // x 400 is the end of "b", but "a" is selected, so no edge is grabbed and the press already
  // seeks.
  pointer.press(400, y, 3000);
  pointer.drag(420, y, 3010);
  pointer.release(420, y, 3020);
  EXPECT_EQ(seeks, (std::vector<int64_t>{40000, 42000}));
  EXPECT_EQ(selected.size(), 1U);

  // Control and the wheel zoom about the pointer.
  pointer.scroll(300, y, 0, -1, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(view->strip().zoom(), 1.2);
  EXPECT_EQ(view->strip().timeAtX(300), 30000);
  EXPECT_TRUE(view->scrollSlider().get_visible());
  const int64_t offset = view->strip().offsetMs();
  // Without Control the same wheel scrolls, which has an effect only because the strip is zoomed
  // by now.
  pointer.scroll(300, y, 0, 1);
  EXPECT_GT(view->strip().offsetMs(), offset);
}

TEST_F(SourceRangeStripViewTest, HoveringAnEdgeOfTheSelectionChangesTheCursor) {
  view->setSelectedId("b");  // edges at x 300 and 400
  testing::PointerEvents pointer(view->area());
  GdkDisplay* display = gdk_display_get_default();
  GdkCursor* resize = gdk_cursor_new_from_name(display, "ew-resize");
  GdkCursor* precise = gdk_cursor_new_from_name(display, "crosshair");
  // 305 and 394 lie within 7 px of an edge of "b". 200 is the end of "a", which is not selected,
  // so the cursor stays precise.
  const std::pair<double, GdkCursor*> cases[] = {
      {200, precise}, {305, resize}, {350, precise}, {394, resize}, {500, precise},
  };
  for (const auto& [x, cursor] : cases) {
    pointer.drag(x, 40, 1000);  // no press before it: the pointer only moves
    // Compares pointers, so it relies on GDK returning the same cursor object for the same name on
    // one display.
    EXPECT_EQ(gdk_window_get_cursor(view->area().get_window()->gobj()), cursor) << x;
  }
  // Gives back the references taken when the cursors were made.
  g_object_unref(resize);
  g_object_unref(precise);
}

}  // namespace
}  // namespace tandrel
