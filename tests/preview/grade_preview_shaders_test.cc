/*
 * Tests which shader programs a grade graph leads to, and how the arrival of programs and lookup
 * images changes a GradePreviewState. The first test puts a recording loader in place of a real
 * one, so a program arrives only when the test answers for it. The second needs no loader: it sets
 * the state's signature by hand and watches which images replaceLutImages keeps.
 */
#include "preview/grade_preview_shaders.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "color/node_mask.h"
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
    // Nothing is called back here, so the test decides when and in which order programs arrive.
    requests.push_back({pool, asset, std::move(done)});
  }
  void answer(const std::string& asset, bool loaded) {
    for (auto& request : requests) {
      // A request stays in the list after its answer, so answering the same asset twice would call
      // its callback twice. The callback must not ask for another program, as push_back could move
      // the vector under this loop.
      if (request.asset == asset) request.done(loaded);
    }
  }
  std::vector<Request> requests;
};

GradeGraph graphOf(std::vector<GradeNode> nodes) { return GradeGraph{std::move(nodes)}; }

TEST(GradePreviewShaders, AsksOnceForTheProgramsOfTheGraphsEffects) {
  GradeNode faded{.id = "g", .op = GrainEffect{}};
  faded.opacity = 0.5;
  GradeNode windowed{.id = "s", .op = SharpenEffect{0.7}};
  windowed.mask = NodeMask{.window = PowerWindow{}};
  // The order of the programs counts, as whole vectors are compared. Fading or windowing a node
  // puts the matte program before the effect's own, and glow and halation share one threshold
  // program, listed once. The steps below pick cases 0, 4 and 5 by index, so a new case belongs at
  // the end.
  const struct {
    const char* name;
    GradeGraph graph;
    std::vector<std::string> programs;
  } cases[] = {
      {"colour nodes alone", graphOf({GradeNode{.id = "c", .op = PrimaryGrade{}}}), {}},
      {"blur", graphOf({GradeNode{.id = "b", .op = BlurEffect{0.004}}}), {}},
      {"denoise",
       graphOf({GradeNode{.id = "d", .op = DenoiseEffect{}}}),
       {"shaders/grade_denoise.frag"}},
      {"glow and halation",
       graphOf({GradeNode{.id = "w", .op = GlowEffect{}},
                GradeNode{.id = "h", .op = HalationEffect{}}}),
       {"shaders/grade_threshold.frag"}},
      {"faded grain", graphOf({faded}), {"shaders/grade_matte.frag", "shaders/grade_grain.frag"}},
      {"windowed sharpen",
       graphOf({windowed}),
       {"shaders/grade_matte.frag", "shaders/sharpen.frag"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gradePreviewShadersFor(c.graph), c.programs) << c.name;
  }

  RecordingLoader loader;
  auto state = std::make_shared<GradePreviewState>();
  int rebuilds = 0;
  requestGradePreviewShaders(
      state, &loader, [&] { ++rebuilds; }, cases[0].graph);
  EXPECT_TRUE(loader.requests.empty());
  requestGradePreviewShaders(
      state, &loader, [&] { ++rebuilds; }, cases[4].graph);
  // The graph changed: only what it adds is asked for.
  requestGradePreviewShaders(
      state, &loader, [&] { ++rebuilds; }, cases[5].graph);
  std::vector<std::string> asked;
  for (const auto& request : loader.requests) {
    asked.push_back(request.asset);
    EXPECT_EQ(request.pool, ShaderPool::gradePreviews);
  }
  // Cases 4 and 5 need two programs each, but the matte program is common to both and already
  // asked for, which leaves three requests.
  EXPECT_EQ(asked, (std::vector<std::string>{"shaders/grade_matte.frag", "shaders/grade_grain.frag",
                                             "shaders/sharpen.frag"}));
  loader.answer("shaders/sharpen.frag", true);
  loader.answer("shaders/grade_matte.frag", false);
  // Only a program that did load is added and causes a rebuild; the failed matte program does
  // neither.
  EXPECT_EQ(state->programs, std::set<std::string>{"shaders/sharpen.frag"});
  EXPECT_EQ(rebuilds, 1);
  // A preview gone before its programs arrive is not touched.
  state.reset();
  // A callback that kept the state alive would rebuild here and bring the count to 2.
  loader.answer("shaders/grade_grain.frag", true);
  EXPECT_EQ(rebuilds, 1);

  // Without shader support nothing is asked for.
  auto plain = std::make_shared<GradePreviewState>();
  requestGradePreviewShaders(
      plain, nullptr, [&] { ++rebuilds; }, cases[4].graph);
  EXPECT_TRUE(plain->programs.empty());
}

TEST(GradePreviewShaders, InstallsLutImagesOnlyForTheGraphLastAskedFor) {
  const GradeGraph blur = graphOf({GradeNode{.id = "n1", .op = BlurEffect{0.004}}});
  const GradeGraph sharper = graphOf({GradeNode{.id = "n1", .op = SharpenEffect{0.7}}});
  // The text serves as the signature below, so equal graphs must give equal text. Both graphs name
  // their node n1, so the effect alone makes the difference.
  EXPECT_EQ(gradeGraphJsonText(blur), gradeGraphJsonText(graphOf(blur.nodes.toVector())));
  EXPECT_NE(gradeGraphJsonText(blur), gradeGraphJsonText(sharper));

  GradePreviewState state;
  auto first = std::make_shared<ScenePixels>();
  std::weak_ptr<ScenePixels> firstAlive = first;
  state.signature = gradeGraphJsonText(blur);
  // The image is moved in, which leaves the state as its only owner; the weak pointer then tells
  // whether the state still holds it.
  EXPECT_TRUE(replaceLutImages(state, {{"p_0", {std::move(first), 33}}}, blur));
  EXPECT_EQ(state.shownGraph, blur);
  EXPECT_FALSE(firstAlive.expired());

  // A newer load has started: images baked for the older graph are dropped
  // and the installed ones stay.
  state.signature = gradeGraphJsonText(sharper);
  auto stale = std::make_shared<ScenePixels>();
  std::weak_ptr<ScenePixels> staleAlive = stale;
  // The signature is now that of the sharper graph, so images for blur are turned down and die
  // with the argument.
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
