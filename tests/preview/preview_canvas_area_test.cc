#include "preview/ui/preview_canvas_area.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <map>

#include "support/ui/widgets.h"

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

}  // namespace
}  // namespace tandrel
