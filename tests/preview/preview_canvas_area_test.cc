#include "preview/ui/preview_canvas_area.h"

#include <gtest/gtest.h>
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

}  // namespace
}  // namespace tandrel
