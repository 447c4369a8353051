/*
 * Drives a shown CanvasEditLayer with hand-built GDK pointer events and reads the outcome from the
 * TimelineController behind it. Each test opens a composition with one image in a CanvasReel, puts
 * the layer in a window and waits until it is mapped, because sendPointer needs the widget's
 * GdkWindow. The events then go through GTK's own dispatch, so the layer's handlers turn them into
 * taps or drags. Event positions are widget coordinates and have to include the canvas rectangle's
 * offset where it has one.
 */
#include "preview/ui/canvas_edit_layer.h"

#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include "canvas_fixtures.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

using testing::CanvasReel;
using testing::imageAt;
using testing::trackedComposition;

constexpr double W = CanvasReel::kWidth;
constexpr double H = CanvasReel::kHeight;

// Sends one pointer event of the default seat to the widget's window, as
// the display would.
void sendPointer(Gtk::Widget& widget, GdkEventType type, double x, double y, guint state) {
  // The widget has to be realized by now: before that get_window() is empty and cannot be
  // dereferenced.
  GdkWindow* window = widget.get_window()->gobj();
  GdkEvent* event = gdk_event_new(type);
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  gdk_event_set_device(event, pointer);
  // The counter lives as long as the process, so event times keep rising by 20 ms from one call to
  // the next, across tests as well.
  static guint32 time = 1;
  time += 20;
  if (type == GDK_MOTION_NOTIFY) {
    // gdk_event_free drops a reference on the event's window, so the event needs one of its own;
    // without it the widget's window would lose a reference per event.
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = state;
    event->motion.time = time;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.x = x;
    event->button.y = y;
    event->button.button = GDK_BUTTON_PRIMARY;
    // GDK reports the modifiers as they were just before the event, which is why callers pass 0
    // with a press and GDK_BUTTON1_MASK with a release.
    event->button.state = state;
    event->button.time = time;
  }
  gtk_main_do_event(event);
  gdk_event_free(event);
}

TEST(CanvasEditLayer, ADragThroughPointerEventsIsOneUndoStep) {
  testing::ensureGtk();
  ReelComposition composition = trackedComposition();
  composition.images = std::vector<ImageOverlay>{imageAt("img", "v1", 0.5, 0.5, 0.3)};
  CanvasReel reel(composition);
  const CanvasRect canvasRect{20, 10, W, H};

  Gtk::Window window;
  // Beneath the layer, counting the presses that reach it.
  Gtk::EventBox beneath;
  int pressesBeneath = 0;
  // The event box is the layer's parent, so a press arrives here by bubbling up, which it does
  // only if the layer's press handling lets it pass.
  beneath.signal_button_press_event().connect([&](GdkEventButton*) {
    ++pressesBeneath;
    return false;
  });
  CanvasEditLayer layer({reel.controller.get(), 1000, canvasRect, &reel.assets, {}});
  layer.set_size_request(int(W + 40), int(H + 20));
  beneath.add(layer);
  window.add(beneath);
  window.show_all();
  ASSERT_TRUE(testing::waitUntil([&] { return layer.get_window() && layer.get_mapped(); }));
  testing::settle();

  const double x = canvasRect.left + W / 2;
  const double y = canvasRect.top + H / 2;
  sendPointer(layer, GDK_BUTTON_PRESS, x, y, 0);
  // Five moves of 8 px make 40 px, spread over 1500 ms of the manual clock, so the single undo
  // step expected below spans several separate edits.
  for (int step = 1; step <= 5; ++step) {
    reel.clock->advance(300);
    sendPointer(layer, GDK_MOTION_NOTIFY, x + 8 * step, y, GDK_BUTTON1_MASK);
  }
  sendPointer(layer, GDK_BUTTON_RELEASE, x + 40, y, GDK_BUTTON1_MASK);
  testing::settle();

  EXPECT_EQ(reel.controller->primarySelection(), (SelectedItem{SelectionKind::image, "img"}));
  // 40 px of a 360 px canvas is 0.111, so the image ends near x = 0.611.
  EXPECT_NEAR(reel.controller->composition().images[0].x, 0.5 + 40 / W, 1e-9);
  EXPECT_EQ(reel.controller->undoCount(), 1u);
  EXPECT_FALSE(reel.controller->gestureKey());
  EXPECT_EQ(pressesBeneath, 1);
  // The frame drawn follows the moved image.
  ASSERT_TRUE(layer.painter().view().frame);
  // The painter's frame is in canvas coordinates: the centre is 180 + 40 = 220, without the 20 px
  // offset of the canvas rectangle.
  EXPECT_NEAR(layer.painter().view().frame->centre.x, W / 2 + 40, 1e-9);
}

TEST(CanvasEditLayer, ATapSelectsOnRelease) {
  testing::ensureGtk();
  ReelComposition composition = trackedComposition();
  composition.images = std::vector<ImageOverlay>{imageAt("img", "v1", 0.5, 0.5, 0.3)};
  CanvasReel reel(composition);
  Gtk::Window window;
  CanvasEditLayer layer({reel.controller.get(), 1000, {0, 0, W, H}, &reel.assets, {}});
  layer.set_size_request(int(W), int(H));
  window.add(layer);
  window.show_all();
  ASSERT_TRUE(testing::waitUntil([&] { return layer.get_window() && layer.get_mapped(); }));

  sendPointer(layer, GDK_BUTTON_PRESS, W / 2, H / 2, 0);
  // The press alone must leave the selection empty, since it may still become a drag.
  EXPECT_FALSE(reel.controller->primarySelection());
  sendPointer(layer, GDK_BUTTON_RELEASE, W / 2, H / 2, GDK_BUTTON1_MASK);
  EXPECT_EQ(reel.controller->primarySelection(), (SelectedItem{SelectionKind::image, "img"}));
  // Selecting is no edit, so it adds nothing to the undo history.
  EXPECT_EQ(reel.controller->undoCount(), 0u);
}

TEST(CanvasEditLayer, ATapOnAZoomedPreviewSelectsWhatIsShownThere) {
  testing::ensureGtk();
  ReelComposition composition = trackedComposition();
  composition.images = std::vector<ImageOverlay>{imageAt("img", "v1", 0.3, 0.3, 0.1)};
  CanvasReel reel(composition);
  Gtk::Window window;
  CanvasEditLayer layer({reel.controller.get(), 1000, {0, 0, W, H}, &reel.assets, {}});
  layer.set_size_request(int(W), int(H));
  window.add(layer);
  window.show_all();
  ASSERT_TRUE(testing::waitUntil([&] { return layer.get_window() && layer.get_mapped(); }));
  PreviewZoomTransform zoom;
  zoom.scale = 2;
  layer.setZoom(zoom);

  // Where the image shows at 200 %, and where it lay unzoomed.
  const ZoomVector shown = zoom.apply({0.3 * W, 0.3 * H}, {W, H});
  // The image is 36 px wide before zooming. A tap where it used to lie must not find it, which
  // shows that the pointer position goes through the zoom before the hit test.
  sendPointer(layer, GDK_BUTTON_PRESS, 0.3 * W, 0.3 * H, 0);
  sendPointer(layer, GDK_BUTTON_RELEASE, 0.3 * W, 0.3 * H, GDK_BUTTON1_MASK);
  const std::optional<SelectedItem> image = SelectedItem{SelectionKind::image, "img"};
  EXPECT_NE(reel.controller->primarySelection(), image);
  sendPointer(layer, GDK_BUTTON_PRESS, shown.x, shown.y, 0);
  sendPointer(layer, GDK_BUTTON_RELEASE, shown.x, shown.y, GDK_BUTTON1_MASK);
  EXPECT_EQ(reel.controller->primarySelection(), image);
}

}  // namespace
}  // namespace tandrel
