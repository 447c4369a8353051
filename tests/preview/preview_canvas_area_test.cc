#include "preview/ui/preview_canvas_area.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <future>
#include <map>

#include "core/before_exit.h"
#include "core/main_loop.h"
#include "preview/mpv_media_player.h"
#include "preview/preview_scene.h"
#include "preview/ui/preview_render_thread.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "task_outcome.h"

namespace tandrel {
namespace {

TEST(PreviewCanvasAreaTest, AnswersShaderLoadsFromTheMainLoopOnceRealized) {
  setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
  testing::ensureGtk();
  Gtk::Window window;
  window.set_default_size(48, 48);
  auto* area = Gtk::manage(new PreviewCanvasArea());
  window.add(*area);
  std::map<std::string, bool> answers;
  const auto ask = [&](ShaderPool pool, const std::string& asset) {
    area->loadShaderProgram(pool, asset,
                            [&answers, asset](bool loaded) { answers[asset] = loaded; });
  };
  // Asked before there is a GL context: answered once there is one.
  ask(ShaderPool::gradePreviews, "shaders/sharpen.frag");
  ask(ShaderPool::gradePreviews, "shaders/none_such.frag");
  testing::settle();
  EXPECT_TRUE(answers.empty());
  window.show_all();
  ASSERT_TRUE(testing::waitUntil([&] { return answers.size() == 2; }));
  EXPECT_TRUE(answers["shaders/sharpen.frag"]);
  EXPECT_FALSE(answers["shaders/none_such.frag"]);
  // Asked when realized: still answered later, never inside the call.
  ask(ShaderPool::views, "shaders/tone.frag");
  EXPECT_FALSE(answers.contains("shaders/tone.frag"));
  ASSERT_TRUE(testing::waitUntil([&] { return answers.contains("shaders/tone.frag"); }));
  EXPECT_TRUE(answers["shaders/tone.frag"]);
  window.hide();
}

// Making the GL context is costly on a software renderer: the area maps
// (and realizes) in a turn of its own after the widgets around it, yet in
// time for the window's first frame; a second parent maps it the same way.
TEST(PreviewCanvasAreaTest, MapsInATurnAfterItsParentBeforeTheFirstFrame) {
  testing::ensureGtk();
  Gtk::Window window;
  window.set_default_size(48, 48);
  auto* first = Gtk::manage(new Gtk::Box());
  auto* area = Gtk::manage(new PreviewCanvasArea());
  first->add(*area);
  window.add(*first);
  bool mappedWithParent = true;
  first->signal_map().connect([&] { mappedWithParent = area->get_mapped(); }, true);
  bool mappedAtFirstFrame = false;
  bool drawn = false;
  window.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        if (!drawn) mappedAtFirstFrame = area->get_mapped() && area->get_realized();
        drawn = true;
        return false;
      },
      false);
  window.show_all();
  EXPECT_FALSE(mappedWithParent);
  EXPECT_FALSE(area->get_realized());
  ASSERT_TRUE(testing::waitUntil([&] { return drawn; }));
  EXPECT_TRUE(mappedAtFirstFrame);

  // Moved into another shown parent: mapped again there.
  auto* second = Gtk::manage(new Gtk::Box());
  area->reference();
  first->remove(*area);
  second->add(*area);
  area->unreference();
  window.remove();
  window.add(*second);
  second->show();
  ASSERT_TRUE(testing::waitUntil([&] { return area->get_mapped(); }));
  window.hide();
}

bool isGreen(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y) {
  const auto* p = image->get_pixels() + std::ptrdiff_t(y) * image->get_rowstride() +
                  std::ptrdiff_t(x) * image->get_n_channels();
  return p[0] < 40 && p[1] > 200 && p[2] < 40;
}

// The widget paints the frames its render thread draws; after a resize the
// frame for the old size is shown stretched until the new one comes, never
// a blank area.
TEST(PreviewCanvasAreaTest, PaintsTheRenderThreadsFrameAndFollowsAResize) {
  testing::ensureGtk();
  Gtk::Window window;
  window.set_default_size(80, 60);
  auto* area = Gtk::manage(new PreviewCanvasArea());
  window.add(*area);
  // A green band 10 pixels wide along the right edge of whatever size is asked.
  area->setScene([](CanvasSize size) {
    return sceneNode(SolidNode{{size.width - 10, 0, 10, size.height}, {0, 1, 0, 1}});
  });
  window.show_all();
  ASSERT_TRUE(testing::waitUntilPlaced(*area));
  ASSERT_EQ(area->get_allocated_width(), 80);
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto pixels = testing::drawnPixels(window);
    return isGreen(pixels, 75, 30) && !isGreen(pixels, 65, 30);
  }));

  window.resize(160, 60);
  ASSERT_TRUE(testing::waitUntil([&] { return area->get_allocated_width() == 160; }));
  bool blankAtTheEdge = false;
  // Stretched, the old frame is green from x = 140; the new one from 150.
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto pixels = testing::drawnPixels(window);
    blankAtTheEdge = blankAtTheEdge || !isGreen(pixels, 155, 30);
    return !isGreen(pixels, 145, 30) && isGreen(pixels, 155, 30);
  }));
  EXPECT_FALSE(blankAtTheEdge);
  window.hide();
}

// What the window shows of a frame, on the display and drawn again into
// memory, is the frame laid over black: opaque, translucent and clear
// colours alike, for each frame the area gets.
TEST(PreviewCanvasAreaTest, ShowsEachFrameOverBlackOnTheDisplay) {
  testing::ensureGtk();
  struct Case {
    const char* name;
    SceneColor color;
    int minGreen;
    int maxGreen;
  };
  const Case cases[] = {
      {"opaque", {0, 1, 0, 1}, 250, 255},
      {"half clear", {0, 1, 0, 0.5}, 100, 160},
      {"clear", {0, 1, 0, 0}, 0, 5},
  };
  Gtk::Window window;
  window.set_default_size(64, 48);
  auto* area = Gtk::manage(new PreviewCanvasArea());
  window.add(*area);
  window.show_all();
  ASSERT_TRUE(testing::waitUntilPlaced(*area));
  const auto green = [](const Glib::RefPtr<Gdk::Pixbuf>& image) {
    const auto* p = image->get_pixels() + std::ptrdiff_t(24) * image->get_rowstride() +
                    std::ptrdiff_t(32) * image->get_n_channels();
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    area->setScene([color = row.color](CanvasSize size) {
      return sceneNode(SolidNode{{0, 0, size.width, size.height}, color});
    });
    std::array<int, 3> shown{};
    std::array<int, 3> drawn{};
    const bool settled = testing::waitUntil([&] {
      const auto onScreen = Gdk::Pixbuf::create(area->get_window(), 0, 0, 64, 48);
      shown = green(onScreen);
      drawn = green(testing::drawnPixels(window));
      return shown == drawn && shown[1] >= row.minGreen && shown[1] <= row.maxGreen;
    });
    EXPECT_TRUE(settled) << shown[0] << "," << shown[1] << "," << shown[2] << " on the display, "
                         << drawn[0] << "," << drawn[1] << "," << drawn[2] << " drawn";
    EXPECT_LT(shown[0], 5);
    EXPECT_LT(shown[2], 5);
  }
  window.hide();
}

// Destroying the area while its render thread is in a frame neither waits
// for the frame nor leaves the thread holding the scene.
TEST(PreviewCanvasAreaTest, GoesWithoutWaitingForAFrameInFlight) {
  testing::ensureGtk();
  Gtk::Window window;
  window.set_default_size(48, 48);
  auto* box = Gtk::manage(new Gtk::Box());
  window.add(*box);
  auto* area = Gtk::manage(new PreviewCanvasArea());
  box->add(*area);
  struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    std::atomic<bool> released{false};
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    void release() {
      if (!released.exchange(true)) open.set_value();
    }
  };
  auto gate = std::make_shared<Gate>();
  // Opens the gate whatever the test's outcome, so the thread can end.
  const std::shared_ptr<void> opener(nullptr, [gate](void*) { gate->release(); });
  std::weak_ptr<const SceneNode> scene;
  area->setScene([&scene, gate](CanvasSize size) {
    auto made =
        sceneNode(PainterNode{{0, 0, size.width, size.height}, [gate](cairo_t*, double, double) {
                                gate->entered = true;
                                gate->opened.wait();
                                gate->left = true;
                              }});
    scene = made;
    return made;
  });
  window.show_all();
  ASSERT_TRUE(testing::waitUntil([&] { return gate->entered.load(); }));

  box->remove(*area);  // the only reference: the area goes
  testing::settle();
  EXPECT_FALSE(gate->left);
  gate->release();
  ASSERT_TRUE(testing::waitUntil([&] { return scene.expired(); }));
  window.hide();
}

// Before the process exits every render thread ends; later waits on one
// (a claim let go of while the program ends) return at once instead of
// waiting for a thread that is gone, and an area that then lets go of its
// video neither waits nor throws, though mpv's context on the core can no
// longer be freed.
TEST(PreviewRenderThreadTest, EndsBeforeExitAndTakesNoTaskAfter) {
  testing::ensureGtk();
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  // Kept, as a player is when the process ends: its core keeps the area's
  // context, which can no longer be freed.
  auto* player =
      new MpvMediaPlayer(mainLoopTimerClock(), MpvMediaPlayerConfig{.audioOutput = "null"});
  keepUnfreedUntilExit(player);
  VideoOutput* output = &player->videoOutput();
  Gtk::Window window;
  window.set_default_size(64, 64);
  auto* box = Gtk::manage(new Gtk::Box());
  window.add(*box);
  auto* area = Gtk::manage(new PreviewCanvasArea());
  box->add(*area);
  area->setScene([output](CanvasSize size) {
    return sceneNode(VideoNode{.output = output, .box = {0, 0, size.width, size.height}});
  });
  window.show_all();
  testing::expectOk(testing::awaitOnMainLoop(openPausedAndWait(*player, clip.string())));
  ASSERT_TRUE(testing::waitUntil([&] { return area->framesRendered() > 0; }));

  PreviewRenderThread thread([] {}, [] {});
  bool ran = false;
  EXPECT_TRUE(thread.call([&](PreviewRenderTools&) { ran = true; }));
  EXPECT_TRUE(ran);

  PreviewRenderThread::endAll();
  ran = false;
  EXPECT_FALSE(thread.call([&](PreviewRenderTools&) { ran = true; }));
  EXPECT_FALSE(thread.post([&](PreviewRenderTools&) { ran = true; }));
  EXPECT_FALSE(ran);

  box->remove(*area);  // the only reference: the area goes
  window.hide();
}

}  // namespace
}  // namespace tandrel
