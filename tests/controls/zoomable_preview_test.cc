/*
 * Drives the zoomable preview as a user would, with pointer, trackpad and key events, and checks
 * the resulting transform, drawing and shortcut runs. The fixture places the preview inside a
 * shortcut scope, so a Space press passes through the scope, which either runs play/pause or
 * leaves it to the preview until the release. Which of the two happens depends on the zoom, on the
 * pointer having entered the preview and on the focus. Layout and drawing come with later frames,
 * so tests wait for them in the main loop.
 */
#include "controls/ui/zoomable_preview.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <string>
#include <vector>

#include "controls/active_zoomable_preview.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::sendKey;

// A 1080x1920 source in a 540x960 preview, inside a clipper scope whose
// play/pause counts its runs; the content holds a text field.
class ZoomablePreviewTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so gtk has to stay the first member: the
  // window and entry after it are GTK widgets too.
  ZoomablePreviewTest() {
    testing::ensureThemedGtk();
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    content->pack_start(entry, Gtk::PACK_SHRINK);
    entry.set_halign(Gtk::ALIGN_START);
    preview = Gtk::manage(new ZoomablePreview(content, ZoomSize{1080, 1920}));
    scope = Gtk::manage(new AppShortcutsScope(
        ShortcutScope::clipper,
        std::map<std::string, AppShortcutsScope::Action>{{"play.playPause", [this] { ++runs; }}}));
    scope->add(*preview);
    window.show(*scope);
    testing::activateWindow(window.window());
  }

  PreviewZoom& zoom() { return preview->zoom(); }

  testing::GtkReady gtk;
  testing::TestWindow window{540, 960};
  Gtk::Entry entry;
  ZoomablePreview* preview = nullptr;
  AppShortcutsScope* scope = nullptr;
  int runs = 0;
};

TEST_F(ZoomablePreviewTest, ChipShowsFitAndItsMenuSetsSourcePercentages) {
  ASSERT_EQ(preview->get_allocated_width(), 540);
  ASSERT_EQ(preview->get_allocated_height(), 960);
  // 540 / 1080 and 960 / 1920 are both 0.5, so the source fills the view exactly at half size.
  EXPECT_DOUBLE_EQ(zoom().fitScale(), 0.5);
  EXPECT_EQ(preview->zoomChipLabel().get_text(), currentTexts().zoomFit());
  // 6 px from the bottom-right corner.
  int chipX = 0;
  int chipY = 0;
  ASSERT_TRUE(preview->zoomChip().translate_coordinates(*preview, 0, 0, chipX, chipY));
  // The gap is what remains right of the chip: the view width less the chip's left edge and its
  // width.
  EXPECT_EQ(540 - chipX - preview->zoomChip().get_allocated_width(), 6);
  EXPECT_EQ(960 - chipY - preview->zoomChip().get_allocated_height(), 6);
  const std::string tooltip = preview->zoomChip().get_tooltip_text();
  EXPECT_EQ(tooltip, currentTexts().previewZoom() + "\n" + currentTexts().previewZoomHint());

  preview->zoomChip().clicked();
  auto* menu = preview->zoomMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->get_name(), "preview-zoom");
  std::vector<std::string> labels;
  Gtk::MenuItem* hundred = nullptr;
  for (auto* child : menu->get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    ASSERT_NE(item, nullptr);
    labels.push_back(item->get_label());
    int height = 0;
    int width = 0;
    item->get_size_request(width, height);
    EXPECT_EQ(height, 36);
    if (item->get_label() == "100%") hundred = item;
  }
  EXPECT_EQ(labels,
            (std::vector<std::string>{currentTexts().zoomFit(), "50%", "100%", "200%", "400%"}));
  ASSERT_NE(hundred, nullptr);
  hundred->activate();
  menu->popdown();
  // The transform's scale counts from fit, the menu from source pixels: 100% over a fit of 0.5
  // gives 2.
  EXPECT_DOUBLE_EQ(preview->transform().scale, 2);
  EXPECT_EQ(preview->zoomChipLabel().get_text(), "100%");
  window.screenshot("zoomable_preview_100");
}

// Packs the pixel as 0xRRGGBB, leaving out any alpha. Each call takes a new picture of the window,
// so it can be polled while waiting for a redraw.
guint32 pixelAt(Gtk::Window& window, int x, int y) {
  const auto image = testing::drawnPixels(window);
  const auto* p = image->get_pixels() + y * image->get_rowstride() + x * image->get_n_channels();
  return (guint32(p[0]) << 16) | (guint32(p[1]) << 8) | p[2];
}

TEST(ZoomablePreviewDrawing, ContentIsDrawnThroughTheTransform) {
  testing::ensureThemedGtk();
  // A red block at the top left of the content.
  auto* block = Gtk::manage(new Gtk::DrawingArea());
  block->set_size_request(100, 60);
  block->set_halign(Gtk::ALIGN_START);
  block->set_valign(Gtk::ALIGN_START);
  block->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(1, 0, 0);
    cr->paint();
    return true;
  });
  auto* preview = Gtk::manage(new ZoomablePreview(block));
  testing::TestWindow window(540, 960);
  window.show(*preview);
  const guint32 red = 0xFF0000;
  ASSERT_TRUE(runMainLoopUntil([&] { return pixelAt(window.window(), 50, 30) == red; }, 5000));

  // Content point (50, 30) is shown at c + offset + 2 * (p - c) = (370, 540).
  preview->zoom().apply({2, {540, 960}});
  // The view centre c is (270, 480), so x is 270 + 540 + 2 * (50 - 270) = 370 and y is 480 + 960 +
  // 2 * (30 - 480) = 540.
  ASSERT_TRUE(runMainLoopUntil([&] { return pixelAt(window.window(), 370, 540) == red; }, 5000));
  // Its old place now shows content point (-110, -225), which is outside the block.
  EXPECT_NE(pixelAt(window.window(), 50, 30), red);
  window.screenshot("zoomable_preview_content");
}

TEST_F(ZoomablePreviewTest, ControlScrollZoomsAboutThePointerAndNearFitSnapsBack) {
  testing::PointerEvents pointer(*preview);
  pointer.scroll(100, 200, 0, -4);
  EXPECT_TRUE(preview->transform().isIdentity()) << "scrolling without Control";

  // 4 scroll units are 200 px up: twice the scale, about the pointer.
  pointer.scroll(100, 200, 0, -4, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(preview->transform().scale, 2);
  // The content point that was under the pointer at fit must still be there after zooming, which
  // is what zooming about the pointer means.
  const auto shown = preview->transform().apply({100, 200}, zoom().viewSize());
  EXPECT_NEAR(shown.x, 100, 1e-9);
  EXPECT_NEAR(shown.y, 200, 1e-9);

  // Back to just above fit, about the same point: about 1 px off centre.
  pointer.scroll(100, 200, 0, 3.98, GDK_CONTROL_MASK);
  // 4 units in and 3.98 out leave a trace of zoom, so the scale is near 1 but the transform is not
  // yet identity.
  EXPECT_LT(preview->transform().scale, 1.01);
  EXPECT_FALSE(preview->transform().isIdentity());
  // A 1 px middle-button drag back snaps to fit.
  pointer.press(100, 200, 1000, 2);
  pointer.drag(99, 199, 1010);
  pointer.release(99, 199, 1020, 2);
  EXPECT_TRUE(preview->transform().isIdentity());
}

// At scale 1 a pan has no effect. The gesture's scale is relative to its start: the second gesture
// begins at 2 and reports 1, which keeps the zoom and lets the 40 px pan through.
TEST_F(ZoomablePreviewTest, TrackpadDragPansOnlyOnceZoomed) {
  preview->trackpadGestureBegin({270, 480});
  preview->trackpadGestureUpdate(1, {40, 0});
  EXPECT_TRUE(preview->transform().isIdentity());
  // The fingers are at the view's centre and the pan is zero, so the offset stays zero while the
  // scale doubles.
  preview->trackpadGestureUpdate(2, {0, 0});
  EXPECT_DOUBLE_EQ(preview->transform().scale, 2);
  preview->trackpadGestureBegin({270, 480});
  preview->trackpadGestureUpdate(1, {40, 0});
  EXPECT_EQ(preview->transform().offset, (ZoomVector{40, 0}));
}

// Each case sends a press, a repeat and a release and counts the runs in between. Zoomed, a tap
// runs once on the release and a drag uses the hold up without a run; unzoomed, both presses run
// at once; with the text field focused the blanks go to the field and the shortcut does not run.
TEST_F(ZoomablePreviewTest, SpaceTapsPlayAndHoldsGrab) {
  struct Case {
    const char* what;
    bool zoomed;
    bool textFocused;
    bool drag;
    int runsAfterPressAndRepeat;
    int runsAfterRelease;
  };
  const Case cases[] = {
      {"tap over a zoomed preview", true, false, false, 0, 1},
      {"hold and drag", true, false, true, 0, 0},
      {"unzoomed: at once and on the repeat", false, false, false, 2, 2},
      {"text field focused", true, true, false, 0, 0},
  };
  testing::PointerEvents pointer(*preview);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runs = 0;
    // Fit also clears the offset that the drag of an earlier case left behind.
    zoom().chooseFit();
    if (c.zoomed) zoom().choosePercentage(100);
    if (c.textFocused) {
      entry.grab_focus();
    } else {
      // Moves the focus off the entry, which would otherwise take the blanks.
      scope->grab_focus();
    }
    // The preview takes over Space only while the pointer has entered it.
    pointer.cross(300, 500, true);
    ASSERT_TRUE(preview->isActive());
    const auto before = preview->transform();

    sendKey(window.window(), GDK_KEY_space, 0);
    EXPECT_EQ(zoom().grabMode(), c.zoomed && !c.textFocused);
    // The grab layer is laid out and mapped in the next frame.
    if (zoom().grabMode()) {
      // Without this wait the drag could reach a layer that has no window or size yet.
      ASSERT_TRUE(runMainLoopUntil(
          [&] {
            return preview->grabLayer().get_mapped() &&
                   preview->grabLayer().get_allocated_width() == 540;
          },
          5000));
    }
    EXPECT_EQ(preview->grabLayer().get_visible(), zoom().grabMode());
    if (c.drag) {
      testing::PointerEvents grab(preview->grabLayer());
      grab.press(300, 500, 2000);
      grab.drag(330, 480, 2010);
      grab.release(330, 480, 2020);
    }
    // A second press without a release between them acts as the key's repeat.
    sendKey(window.window(), GDK_KEY_space, 0);
    EXPECT_EQ(runs, c.runsAfterPressAndRepeat);
    sendKey(window.window(), GDK_KEY_space, 0, false);
    EXPECT_EQ(runs, c.runsAfterRelease);
    EXPECT_FALSE(zoom().grabMode());
    if (c.drag) {
      // The drag goes from (300, 500) to (330, 480), which moves the content by 30 and -20 view
      // pixels.
      EXPECT_EQ(preview->transform().offset,
                (ZoomVector{before.offset.x + 30, before.offset.y - 20}));
    } else {
      EXPECT_EQ(preview->transform(), before);
    }
    if (c.textFocused) {
      EXPECT_EQ(entry.get_text(), "  ") << "the field keeps its blanks";
      // The entry is shared by the cases, so its two blanks are removed again.
      entry.set_text("");
    }
  }
}

// Leaving counts only when the pointer really goes outside the view, and not while Space holds the
// grab mode. Deleting the preview also withdraws its hook from the shared provider.
TEST_F(ZoomablePreviewTest, ActiveUntilLeftOutsideGrabModeOrDisposed) {
  testing::PointerEvents pointer(*preview);
  pointer.cross(300, 500, true);
  EXPECT_TRUE(preview->isActive());
  // Into another window of the content: still over the view.
  pointer.cross(300, 500, false, 10, 10);
  EXPECT_TRUE(preview->isActive());
  pointer.cross(530, 500, false, 20, 0);
  EXPECT_FALSE(preview->isActive());
  // Out through the zoom chip on the corner.
  int chipX = 0;
  int chipY = 0;
  ASSERT_TRUE(preview->zoomChip().translate_coordinates(*preview, 4, 4, chipX, chipY));
  pointer.cross(300, 500, true);
  pointer.cross(chipX, chipY, false, 40, 40);
  EXPECT_FALSE(preview->isActive());

  pointer.cross(300, 500, true);
  zoom().choosePercentage(200);
  // Space has to reach the scope rather than the entry to start the grab mode.
  scope->grab_focus();
  sendKey(window.window(), GDK_KEY_space, 0);
  ASSERT_TRUE(zoom().grabMode());
  pointer.cross(530, 500, false, 20, 0);
  EXPECT_TRUE(preview->isActive()) << "grab mode keeps it";
  sendKey(window.window(), GDK_KEY_space, 0, false);

  const auto* hook = activeZoomablePreviewProvider().get();
  // Proves that a hook was registered, so the null after the deletion is caused by the deletion.
  ASSERT_NE(hook, nullptr);
  // The fixture's preview pointer is invalid from here on, so only the provider is asked.
  delete preview;
  EXPECT_EQ(activeZoomablePreviewProvider().get(), nullptr);
}

}  // namespace
}  // namespace tandrel
