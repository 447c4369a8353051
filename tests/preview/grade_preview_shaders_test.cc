#include "preview/grade_preview_shaders.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "preview/shader_program_loader.h"

namespace tandrel {
namespace {

// Keeps every request; the test answers them.
class RecordingLoader : public ShaderProgramLoader {
 public:
  struct Request {
    ShaderPool pool;
    std::string asset;
    std::function<void(bool)> done;
  };
  void loadShaderProgram(ShaderPool pool, const std::string& asset,
                         std::function<void(bool)> done) override {
    requests.push_back({pool, asset, std::move(done)});
  }
  void answer(const std::string& asset, bool loaded) {
    for (auto& request : requests) {
      if (request.asset == asset) request.done(loaded);
    }
  }
  std::vector<Request> requests;
};

TEST(GradePreviewShaders, RecordsTheProgramsThatLoadWhileThePreviewLives) {
  RecordingLoader loader;
  auto state = std::make_shared<GradePreviewState>();
  int rebuilds = 0;
  int lutLoads = 0;
  loadGradePreviewShaders(
      state, &loader, [&] { ++rebuilds; }, [&] { ++lutLoads; });
  // The LUT images start loading at once, beside the five programs.
  EXPECT_EQ(lutLoads, 1);
  ASSERT_EQ(loader.requests.size(), kGradePreviewShaderAssets.size());
  for (size_t i = 0; i < kGradePreviewShaderAssets.size(); ++i) {
    EXPECT_EQ(loader.requests[i].asset, kGradePreviewShaderAssets[i]);
    EXPECT_EQ(loader.requests[i].pool, ShaderPool::gradePreviews);
  }
  loader.answer("shaders/sharpen.frag", true);
  loader.answer("shaders/grade_matte.frag", false);
  EXPECT_EQ(state->programs, std::set<std::string>{"shaders/sharpen.frag"});
  EXPECT_EQ(rebuilds, 1);
  // A preview gone before its programs arrive is not touched.
  state.reset();
  loader.answer("shaders/grade_grain.frag", true);
  EXPECT_EQ(rebuilds, 1);

  // Without shader support nothing is asked for; the LUT images still load.
  auto plain = std::make_shared<GradePreviewState>();
  loadGradePreviewShaders(
      plain, nullptr, [&] { ++rebuilds; }, [&] { ++lutLoads; });
  EXPECT_EQ(lutLoads, 2);
  EXPECT_TRUE(plain->programs.empty());
}

GradeGraph graphOf(std::vector<GradeNode> nodes) { return GradeGraph{std::move(nodes)}; }

TEST(GradePreviewShaders, InstallsLutImagesOnlyForTheGraphLastAskedFor) {
  const GradeGraph blur = graphOf({GradeNode{.id = "n1", .op = BlurEffect{0.004}}});
  const GradeGraph sharper = graphOf({GradeNode{.id = "n1", .op = SharpenEffect{0.7}}});
  EXPECT_EQ(gradeGraphJsonText(blur), gradeGraphJsonText(graphOf(blur.nodes.toVector())));
  EXPECT_NE(gradeGraphJsonText(blur), gradeGraphJsonText(sharper));

  GradePreviewState state;
  auto first = std::make_shared<ScenePixels>();
  std::weak_ptr<ScenePixels> firstAlive = first;
  state.signature = gradeGraphJsonText(blur);
  EXPECT_TRUE(replaceLutImages(state, {{"p_0", {std::move(first), 33}}}, blur));
  EXPECT_EQ(state.shownGraph, blur);
  EXPECT_FALSE(firstAlive.expired());

  // A newer load has started: images baked for the older graph are dropped
  // and the installed ones stay.
  state.signature = gradeGraphJsonText(sharper);
  auto stale = std::make_shared<ScenePixels>();
  std::weak_ptr<ScenePixels> staleAlive = stale;
  EXPECT_FALSE(replaceLutImages(state, {{"p_0", {std::move(stale), 33}}}, blur));
  EXPECT_TRUE(staleAlive.expired());
  EXPECT_FALSE(firstAlive.expired());

  // The newest graph's images replace the previous ones, which are freed.
  EXPECT_TRUE(replaceLutImages(state, {{"p_0", {std::make_shared<ScenePixels>(), 33}}}, sharper));
  EXPECT_TRUE(firstAlive.expired());
  EXPECT_EQ(state.shownGraph, sharper);
  EXPECT_EQ(state.lutImages.at("p_0").size, 33);
}

}  // namespace
}  // namespace tandrel
