#include "preview/ui/preview_compositor_view.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "canvas_fixtures.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/color_studio_controller.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::seg;

// The compositor's overlay in a 400 × 700 window.
struct ViewFixture {
  bool gtk = (testing::ensureGtk(), true);  // before any widget
  testing::CanvasReel reel{{}, {seg("s1", 0, 3000)}};
  PreviewCompositorView view;
  Gtk::Window window;
  std::vector<CanvasPoint> picks;

  ViewFixture() {
    view.overlay().set_size_request(400, 700);
    window.add(view.overlay());
    window.show();
  }
  void show(const ColorStudioController* studio) {
    PreviewCompositor compositor;
    compositor.controller = reel.controller.get();
    compositor.assets = &reel.assets;
    compositor.timeMs = 1000;
    compositor.colorStudio = studio;
    compositor.onPickColor = [this](CanvasPoint p) { picks.push_back(p); };
    view.setCompositor(std::move(compositor));
    testing::settle();
  }
};

TEST(PreviewCompositorView, TheColourStudiosLayersShowOnlyWhileItIsOpen) {
  ViewFixture f;
  ASSERT_TRUE(testing::waitUntil([&] { return f.view.overlay().get_mapped(); }));
  f.show(nullptr);
  EXPECT_FALSE(f.view.pickCatcher().get_visible());
  EXPECT_FALSE(f.view.compareStill().get_visible());

  ColorStudioController studio(*f.reel.controller);
  studio.setPickingColor(true);
  const auto still = std::make_shared<CompareStill>(CompareStill{
      std::make_shared<const RgbaImage>(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 255)})});
  studio.addStill(still);
  f.show(&studio);
  EXPECT_FALSE(f.view.compareStill().get_visible()) << "no still selected";
  studio.selectStill(still);
  f.show(&studio);
  EXPECT_TRUE(f.view.pickCatcher().get_visible());
  EXPECT_TRUE(f.view.compareStill().get_visible());
  ASSERT_TRUE(testing::waitUntil([&] { return f.view.pickCatcher().get_mapped(); }));
  // The catcher lies on the canvas, which is centred in the box.
  const CanvasRect canvas = f.view.geometry().canvas;
  ASSERT_TRUE(testing::waitUntil(
      [&] { return f.view.pickCatcher().get_allocated_width() == int(canvas.width); }));
  int x = 0;
  int y = 0;
  ASSERT_TRUE(f.view.pickCatcher().translate_coordinates(f.view.overlay(), 0, 0, x, y));
  EXPECT_EQ(x, int(canvas.left));
  EXPECT_EQ(y, int(canvas.top));
  EXPECT_NEAR(canvas.width / canvas.height, 9.0 / 16, 1e-9);
  EXPECT_NEAR(canvas.left * 2 + canvas.width, f.view.overlay().get_allocated_width(), 1e-9);
  ASSERT_TRUE(f.view.pickCatcher().get_window()->get_cursor());
  EXPECT_EQ(gdk_cursor_get_cursor_type(f.view.pickCatcher().get_window()->get_cursor()->gobj()),
            GDK_CROSSHAIR);

  // Closed again, whatever the last studio state was.
  f.show(nullptr);
  EXPECT_FALSE(f.view.pickCatcher().get_visible());
  EXPECT_FALSE(f.view.compareStill().get_visible());
}

TEST(PreviewCompositorView, APickAtTheShownCornerReportsOneOneWhenZoomed) {
  ViewFixture f;
  ColorStudioController studio(*f.reel.controller);
  studio.setPickingColor(true);
  f.show(&studio);
  ASSERT_TRUE(testing::waitUntil([&] { return f.view.pickCatcher().get_mapped(); }));
  const PreviewZoomTransform zoom{2, {-300, -600}};
  f.view.setZoom(zoom);
  // The canvas's bottom-right corner as the zoomed preview shows it; the
  // catcher takes the event at its unzoomed place.
  const auto [box, canvas] = f.view.geometry();
  const ZoomVector shown = zoom.apply({canvas.right(), canvas.bottom()}, {box.width, box.height});
  const double x = shown.x - canvas.left;
  const double y = shown.y - canvas.top;
  testing::PointerEvents(f.view.pickCatcher()).click(x, y, 100);
  EXPECT_EQ(f.picks, std::vector<CanvasPoint>{(CanvasPoint{1, 1})});
}

}  // namespace
}  // namespace tandrel
