#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "controls/ui/resizable_pane.h"
#include "core/container.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::TestWindow;

// A screen row (or column, for the timeline) with the pane beside filler.
struct PaneScreen {
  PaneScreen(Container& container, const PaneDefinition& definition, int width, int height)
      : window(width, height) {
    const bool top = definition.edge == PaneEdge::top;
    auto* box =
        Gtk::manage(new Gtk::Box(top ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL));
    auto* filler = Gtk::manage(new Gtk::Label("content"));
    filler->set_size_request(10, 10);
    pane = Gtk::manage(
        new ResizablePane(container, definition, *Gtk::manage(new Gtk::Label(definition.id))));
    // Left-edge panes stand at the right of the screen, right-edge ones at
    // the left, the timeline at the bottom.
    if (definition.edge == PaneEdge::right) {
      box->pack_start(*pane, Gtk::PACK_SHRINK);
      box->pack_start(*filler, Gtk::PACK_EXPAND_WIDGET);
    } else {
      box->pack_start(*filler, Gtk::PACK_EXPAND_WIDGET);
      box->pack_start(*pane, Gtk::PACK_SHRINK);
    }
    window.show(*box);
  }
  // The pane's content size along its axis.
  int size() const {
    const bool top = pane->layout().definition().edge == PaneEdge::top;
    return (top ? pane->get_allocated_height() : pane->get_allocated_width()) - 7;
  }
  void dragHandle(double dx, double dy) {
    auto& handle = pane->handle();
    testing::PointerEvents pointer(handle);
    const int x = handle.get_allocated_width() / 2;
    const int y = handle.get_allocated_height() / 2;
    pointer.press(x, y, 1000);
    pointer.drag(x + dx / 2, y + dy / 2, 1020);
    pointer.drag(x + dx, y + dy, 1040);
    pointer.release(x + dx, y + dy, 1060);
    testing::settle();
  }

  TestWindow window;
  ResizablePane* pane;
};

// Layout follows a drag or a new window on the next frame, which a loaded
// machine may draw late: waits for the size instead of sampling it once.
::testing::AssertionResult sizeBecomes(const PaneScreen& screen, int expected) {
  if (testing::waitUntil([&] { return screen.size() == expected; }, 3000)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "size " << screen.size() << ", expected " << expected;
}

TEST(ResizablePaneTest, ThePaneStandsAgainstItsEdgeAndTheContentTakesTheFreeSpace) {
  testing::ensureThemedGtk();
  for (const auto* definition :
       {&panes::clippingReel, &panes::editorLibrary, &panes::editorTimeline}) {
    SCOPED_TRACE(definition->id);
    Container container;
    PaneScreen screen(container, *definition, 1900, 1200);
    ASSERT_TRUE(sizeBecomes(screen, int(definition->defaultSize)));
    auto* box = screen.pane->get_parent();
    const auto pane = screen.pane->get_allocation();
    const auto row = box->get_allocation();
    // Against the window's edge on its side, not in the middle of a share
    // of the free space (its child expands).
    switch (definition->edge) {
      case PaneEdge::left:
        EXPECT_EQ(pane.get_x() + pane.get_width(), row.get_x() + row.get_width());
        break;
      case PaneEdge::right:
        EXPECT_EQ(pane.get_x(), row.get_x());
        break;
      case PaneEdge::top:
        EXPECT_EQ(pane.get_y() + pane.get_height(), row.get_y() + row.get_height());
        break;
    }
  }
}

TEST(ResizablePaneTest, TheWindowLimitsThePane) {
  testing::ensureThemedGtk();
  Container container;
  PaneScreen wide(container, panes::editorLibrary, 1100, 700);
  EXPECT_TRUE(sizeBecomes(wide, 520));
  wide.dragHandle(400, 0);
  EXPECT_TRUE(sizeBecomes(wide, 660));

  // Re-clamped whenever the window is resized.
  wide.window.window().resize(700, 700);
  ASSERT_TRUE(testing::waitUntil([&] { return wide.size() == 420; }, 2000)) << wide.size();
  wide.window.window().resize(1100, 700);
  ASSERT_TRUE(testing::waitUntil([&] { return wide.size() == 660; }, 2000)) << wide.size();

  PaneScreen narrow(container, panes::editorLibrary, 300, 700);
  EXPECT_TRUE(sizeBecomes(narrow, 220));
}

TEST(ResizablePaneTest, HandlesGrowThePaneAwayFromItsContent) {
  testing::ensureThemedGtk();
  struct Case {
    PaneDefinition definition;
    double dx;
    double dy;
    int size;
    bool rightToLeft = false;
  };
  // Right to left the row is mirrored: the library stands right of the
  // content and grows when dragged to the left, towards it.
  const std::vector<Case> cases{
      {panes::editorLibrary, 40, 0, 560},          {panes::editorProperties, 40, 0, 300},
      {panes::editorProperties, -40, 0, 380},      {panes::editorTimeline, 0, -60, 340},
      {panes::editorLibrary, -40, 0, 560, true},   {panes::editorLibrary, 40, 0, 480, true},
      {panes::editorProperties, 40, 0, 380, true},
  };
  for (const auto& c : cases) {
    Container container;
    Gtk::Widget::set_default_direction(c.rightToLeft ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR);
    PaneScreen screen(container, c.definition, 1400, 900);
    screen.dragHandle(c.dx, c.dy);
    EXPECT_TRUE(sizeBecomes(screen, c.size))
        << c.definition.id << " " << c.dx << "," << c.dy << (c.rightToLeft ? " rtl" : "");
  }
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
}

TEST(ResizablePaneTest, DoubleClickRestoresTheDefaultAndNewPanesRemember) {
  testing::ensureThemedGtk();
  Container container;
  {
    PaneScreen editor(container, panes::editorTimeline, 1400, 900);
    editor.dragHandle(0, -100);
    EXPECT_TRUE(sizeBecomes(editor, 380));
  }
  PaneScreen reopened(container, panes::editorTimeline, 1400, 900);
  EXPECT_TRUE(sizeBecomes(reopened, 380));
  auto& handle = reopened.pane->handle();
  testing::PointerEvents pointer(handle);
  pointer.click(20, 3, 5000);
  pointer.click(20, 3, 5100);
  testing::settle();
  EXPECT_TRUE(sizeBecomes(reopened, 280));
  PaneScreen next(container, panes::editorTimeline, 1400, 900);
  EXPECT_TRUE(sizeBecomes(next, 280));

  // A remembered size is clamped anew to a smaller window.
  {
    PaneScreen clipping(container, panes::clippingReel, 1600, 900);
    clipping.dragHandle(-400, 0);
    EXPECT_TRUE(sizeBecomes(clipping, 840));
  }
  PaneScreen smaller(container, panes::clippingReel, 1000, 900);
  EXPECT_TRUE(sizeBecomes(smaller, 600));
}

}  // namespace
}  // namespace tandrel
