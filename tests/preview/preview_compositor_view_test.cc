/*
 * Drives the compositor's overlay in a real GTK window and checks which layers show, where they
 * lie, what a click reports and what gets drawn. State reaches the view by handing it a new
 * PreviewCompositor, and clicks come back through its onPickColor callback. GTK maps and sizes
 * widgets from its main loop, so the tests wait for a mapped or allocated widget before they
 * measure it. Expected positions come from the view's own geometry(), while the caption test reads
 * pixels back from the window.
 */
#include "preview/ui/preview_compositor_view.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "canvas_fixtures.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/color_studio_controller.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::seg;

// The compositor's overlay in a 400 × 700 window.
struct ViewFixture {
  // Members are built in declaration order, so this comma expression runs ensureGtk() before view
  // and window are constructed.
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
    // The callback keeps a pointer to this fixture, so the fixture must stay in place while the
    // view holds the compositor.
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
  // A 2 × 2 RGBA image needs 2 * 2 * 4 = 16 bytes, here all 255.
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
  // A 9:16 canvas in a 400 × 700 box is 700 * 9 / 16 = 393.75 wide with 3.125 left on either side;
  // the widget gets whole pixels, hence the casts.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return f.view.pickCatcher().get_allocated_width() == int(canvas.width); }));
  int x = 0;
  int y = 0;
  // GTK refuses to translate between unrealized widgets, so this has to follow the wait for
  // mapping.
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
  // Doubling about the centre alone would push the bottom-right corner to about (594, 1050),
  // outside the 400 × 700 box, so the zoom also carries an offset towards the top left.
  const PreviewZoomTransform zoom{2, {-300, -600}};
  f.view.setZoom(zoom);
  // The canvas's bottom-right corner as the zoomed preview shows it; the
  // catcher takes the event at its unzoomed place.
  const auto [box, canvas] = f.view.geometry();
  const ZoomVector shown = zoom.apply({canvas.right(), canvas.bottom()}, {box.width, box.height});
  // Events are relative to the catcher, whose origin is the canvas's top-left corner, so that
  // corner is subtracted.
  const double x = shown.x - canvas.left;
  const double y = shown.y - canvas.top;
  testing::PointerEvents(f.view.pickCatcher()).click(x, y, 100);
  EXPECT_EQ(f.picks, std::vector<CanvasPoint>{(CanvasPoint{1, 1})});
}

// The bounds of the red ink the window draws above row `belowRow`.
struct RedInk {
  // The start values are an empty box: the first red pixel replaces all four through min and max.
  // Until then height() is negative, so callers check any() first.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
  int height() const { return bottom - top + 1; }
};

RedInk redInk(Gtk::Window& window, int belowRow = 1 << 20) {
  const auto pixels = testing::drawnPixels(window);
  RedInk ink;
  const int channels = pixels->get_n_channels();
  for (int y = 0; y < std::min(pixels->get_height(), belowRow); ++y) {
    // Rows are reached through the rowstride because a pixbuf may pad them beyond width times
    // channels.
    const guint8* row = pixels->get_pixels() + std::ptrdiff_t(y) * pixels->get_rowstride();
    for (int x = 0; x < pixels->get_width(); ++x) {
      const guint8* p = row + std::ptrdiff_t(x) * channels;
      // Soft glyph edges count only when red enough: over black, 60 % cover gives 153 and is
      // taken, 50 % gives 128 and is skipped.
      if (p[0] < 150 || p[1] > 100 || p[2] > 100) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST(PreviewCompositorView, CaptionsFollowTheZoomAndStayOnTheCanvas) {
  testing::ensureGtk();
  TextOverlay text = testing::textAt("t", "HI", 0.5, 0.5, 72);
  // Without animation, outline and shadow the red bounds are those of the letters themselves.
  text.animation = TextAnimation::none;
  text.style.color = 0xFFFF0000;
  text.style.outlineWidth = 0;
  text.style.shadowDistance = 0;
  TextOverlay wide = text;
  wide.id = "w";
  wide.text = "a line of text far wider than the whole canvas";
  wide.y = 0.8;
  ReelComposition composition;
  composition.texts = std::vector<TextOverlay>{text, wide};
  testing::CanvasReel reel(composition, {seg("s1", 0, 3000)});
  PreviewCompositorView view;
  Gtk::Window window;
  // A wide box: the canvas leaves room on both sides.
  view.overlay().set_size_request(700, 400);
  window.add(view.overlay());
  window.show();
  PreviewCompositor compositor;
  compositor.controller = reel.controller.get();
  compositor.assets = &reel.assets;
  compositor.timeMs = 1000;
  view.setCompositor(std::move(compositor));
  // The numbers 200 and 350 used below are half of this exact allocation.
  ASSERT_TRUE(testing::waitUntil([&] {
    return view.overlay().get_mapped() && view.overlay().get_allocated_width() == 700 &&
           view.overlay().get_allocated_height() == 400;
  }));
  const CanvasRect canvas = view.geometry().canvas;
  ASSERT_NEAR(canvas.width, 225, 1);

  // The wide line is cut at the canvas's sides.
  const RedInk all = redInk(window);
  ASSERT_TRUE(all.any());
  EXPECT_GE(all.left, int(canvas.left) - 1);
  EXPECT_LE(all.right, int(canvas.right()) + 1);
  // The lower bound shows that the line really reaches both sides, rather than just staying within
  // them.
  EXPECT_GT(all.right - all.left, int(canvas.width) - 4);
  // "HI" alone lies above 65 % of the canvas.
  const RedInk hi = redInk(window, int(canvas.top + canvas.height * 0.65));
  ASSERT_TRUE(hi.any());

  // Zoomed to 200 % about the centre, "HI" is twice as tall and still
  // centred; the wide line has left the view.
  view.setZoom({2, {0, 0}});
  const RedInk zoomed = redInk(window);
  ASSERT_TRUE(zoomed.any());
  EXPECT_NEAR(double(zoomed.height()) / hi.height(), 2.0, 0.15);
  // A point p of the view is shown at c + 2 (p - c), c the view's centre.
  EXPECT_NEAR((zoomed.top + zoomed.bottom) / 2.0, 200 + 2 * ((hi.top + hi.bottom) / 2.0 - 200), 2);
  EXPECT_NEAR((zoomed.left + zoomed.right) / 2.0, 350 + 2 * ((hi.left + hi.right) / 2.0 - 350), 2);
  EXPECT_LT(zoomed.right - zoomed.left, int(canvas.width));
}

}  // namespace
}  // namespace tandrel
