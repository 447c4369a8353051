/*
 * Checks the scene that a grade preview builds and the loading of the LUT images it draws with,
 * all without a GPU. The build tests hand a ready-made state to the preview, then walk the
 * resulting tree and compare shader assets, pools and float lists. The loading tests replace the
 * worker and main threads with two queues that run only on request, so a load can be superseded or
 * its state dropped at an exact moment. A load bakes in its worker part and installs in its main
 * part, and only the install changes what the preview shows.
 */
#include "preview/node_grade_preview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene_walk.h"
#include "support/grade_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::bentCurves;
using testing::brighterPrimary;
using testing::gradeNode;

constexpr CanvasSize kGradeBox{360, 640};

SceneNodePtr gradedPicture() {
  return sceneNode(SolidNode{{0, 0, 360, 640}, SceneColor{0.5, 0.4, 0.3, 1}});
}

// Every filter program ready and an image for each listed pass.
GradePreviewState readyGradeState(const GradeGraph& graph, std::vector<std::string> passKeys) {
  GradePreviewState state;
  for (const char* asset : kGradePreviewShaderAssets) state.programs.insert(asset);
  for (const auto& key : passKeys) {
    // The 33 slices of a 33-sided cube lie side by side, so the image is 33 × 33 = 1089 wide and
    // 33 high. The pixels stay empty because these tests inspect nodes and draw nothing.
    state.lutImages[key] = {std::make_shared<const ScenePixels>(ScenePixels{1089, 33, {}}), 33};
  }
  state.signature = gradeGraphJsonText(graph);
  state.shownGraph = graph;
  return state;
}

NodeGradePreview gradePreviewOf(GradeGraph graph, int64_t time = 0) {
  return NodeGradePreview{.graph = std::move(graph),
                          .outputHeight = 1920,
                          .frame = 7,
                          .time = time,
                          .highlightedNodeId = std::nullopt,
                          .child = gradedPicture()};
}

// The pointers refer to nodes inside the scene, so the scene must outlive them. Parents come
// before their children, and the tests index the result by that order.
std::vector<const ShaderPassNode*> gradePassesOf(const SceneNodePtr& scene) {
  return testing::nodesOf<ShaderPassNode>(scene);
}

NodeMask keyedGradeWindow() {
  NodeMask mask;
  mask.window = PowerWindow{};
  // Only x moves, from 0.2 to 0.6 over 1000 ms, so one float is enough to tell which time was
  // used.
  mask.keyframes = {{0, 0.2, 0.5, 0.4, 0.4}, {1000, 0.6, 0.5, 0.4, 0.4}};
  return mask;
}

TEST(NodeGradePreview, NeutralGraphsReturnTheChildItself) {
  GradeNode off = gradeNode("n1", brighterPrimary());
  off.enabled = false;
  for (const GradeGraph& graph :
       {GradeGraph{}, GradeGraph{{off}}, GradeGraph{{gradeNode("n2", PrimaryGrade{})}}}) {
    const NodeGradePreview preview = gradePreviewOf(graph);
    // Comparing with the preview's own child shows that nothing was wrapped around it; an equal
    // picture built separately would not prove that.
    EXPECT_EQ(preview.build(readyGradeState(graph, {}), kGradeBox, 1), preview.child);
  }
  // Passes without images or programs are left out: again the child.
  const GradeGraph graded{{gradeNode("n1", brighterPrimary()), gradeNode("n2", GlowEffect{})}};
  const NodeGradePreview preview = gradePreviewOf(graded);
  EXPECT_EQ(preview.build(GradePreviewState{}, kGradeBox, 1), preview.child);
}

TEST(NodeGradePreview, GlowDrawsBeforeThePrimarysImageArrives) {
  const GradeGraph graph{{gradeNode("n1", brighterPrimary()), gradeNode("n2", GlowEffect{})}};
  const NodeGradePreview preview = gradePreviewOf(graph);
  GradePreviewState state = readyGradeState(graph, {});
  // With no image under p_0 the primary is skipped, and the glow works straight on the ungraded
  // child instead of waiting.
  SceneNodePtr scene = preview.build(state, kGradeBox, 1);
  auto passes = gradePassesOf(scene);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0]->asset, "shaders/grade_threshold.frag");
  EXPECT_EQ(passes[0]->pool, ShaderPool::gradePreviews);
  ASSERT_EQ(testing::nodesOf<BlendBox>(scene).size(), 1u);
  EXPECT_EQ(testing::nodesOf<BlendBox>(scene)[0]->mode, BlendMode::screen);

  state = readyGradeState(graph, {"p_0"});
  scene = preview.build(state, kGradeBox, 1);
  // The old pointers belonged to the scene just replaced, so they have to be collected again.
  passes = gradePassesOf(scene);
  // Walked parents first: the glow's threshold, then the LUT it reads.
  std::vector<std::string> assets;
  for (const auto* pass : passes) assets.push_back(pass->asset);
  // The LUT pass is met twice because the graded picture is used twice: once as the base of the
  // screen blend and once below the threshold that extracts the glow.
  EXPECT_EQ(assets, (std::vector<std::string>{"shaders/lut.frag", "shaders/grade_threshold.frag",
                                              "shaders/lut.frag"}));
  EXPECT_EQ(passes[0]->floats, std::vector<float>{33});
  EXPECT_EQ(passes[0]->pool, ShaderPool::views);
  EXPECT_EQ(passes[0]->samplers.size(), 1u);
}

TEST(NodeGradePreview, EffectFloatsFollowTheSettings) {
  struct Case {
    const char* name;
    GradeOperation op;
    double opacity;
    // An ASSERT inside a check leaves only that lambda, which must therefore return void; the loop
    // still goes on to the next case.
    std::function<void(const SceneNodePtr&)> check;
  };
  // One third: the box is 640 high and the output 1920. Sizes counted in output pixels shrink by
  // it, so the preview keeps the look of the full-size frame.
  const double scale = 1.0 * 640 / 1920;
  const std::vector<Case> cases = {
      {"blur r 0.004 at H 640", BlurEffect{0.004}, 1,
       [](const SceneNodePtr& s) {
         ASSERT_EQ(testing::nodesOf<BlurNode>(s).size(), 1u);
         // The radius is a fraction of the box height: 0.004 × 640 = 2.56.
         EXPECT_NEAR(testing::nodesOf<BlurNode>(s)[0]->sigma, 2.56, 1e-9);
       }},
      {"blur r 0", BlurEffect{0}, 1,
       [](const SceneNodePtr& s) {
         // A radius of 0 still yields a blur node, with sigma held at a floor of 0.1.
         EXPECT_NEAR(testing::nodesOf<BlurNode>(s)[0]->sigma, 0.1, 1e-12);
       }},
      {"grain", GrainEffect{2, 10}, 1,
       [&](const SceneNodePtr& s) {
         const auto passes = gradePassesOf(s);
         ASSERT_EQ(passes.size(), 1u);
         EXPECT_EQ(passes[0]->asset, "shaders/grade_grain.frag");
         ASSERT_EQ(passes[0]->floats.size(), 3u);
         EXPECT_FLOAT_EQ(passes[0]->floats[0], 60);
         EXPECT_FLOAT_EQ(passes[0]->floats[1], float(4 * scale));
         // The last float is the preview's frame number, 7 in gradePreviewOf.
         EXPECT_FLOAT_EQ(passes[0]->floats[2], 7);
       }},
      {"opacity 0.5 without mask", SharpenEffect{0.7}, 0.5,
       [&](const SceneNodePtr& s) {
         const auto passes = gradePassesOf(s);
         ASSERT_EQ(passes.size(), 2u);
         // An opacity below 1 needs a matte pass even when the node has no mask. It encloses the
         // sharpen pass, so it is walked first.
         EXPECT_EQ(passes[0]->asset, "shaders/grade_matte.frag");
         EXPECT_EQ(passes[0]->floats, (std::vector<float>{0.5, 0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0}));
         EXPECT_EQ(passes[1]->asset, "shaders/sharpen.frag");
         EXPECT_EQ(passes[1]->floats, (std::vector<float>{0.7f, float(scale)}));
         EXPECT_EQ(testing::nodesOf<StackNode>(s).size(), 1u)
             << "the faded effect lies over the picture";
       }},
      {"halation", HalationEffect{0.75, 0.01, 2, 120}, 1,
       [](const SceneNodePtr& s) {
         const auto passes = gradePassesOf(s);
         ASSERT_EQ(passes.size(), 1u);
         EXPECT_EQ(passes[0]->floats, (std::vector<float>{0.75, 1, 0, 1, 0, 1}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GradeNode node = gradeNode("n1", c.op);
    node.opacity = c.opacity;
    const GradeGraph graph{{node}};
    // The layer itself: a blur of radius 0 is a neutral node, never planned.
    c.check(gradePreviewOf(graph).effectLayer(0, node, gradedPicture(), kGradeBox.height, scale,
                                              readyGradeState(graph, {})));
  }
}

TEST(NodeGradePreview, MaskedNodesCarryTheirWindowAtTheTimeAndTheHighlight) {
  GradeNode lit = gradeNode("n1", brighterPrimary());
  lit.mask = keyedGradeWindow();
  GradeNode other = gradeNode("n2", bentCurves());
  other.mask = NodeMask{.qualifier = ColorQualifier{}};
  const GradeGraph graph{{lit, other}};
  const GradePreviewState state = readyGradeState(graph, {"p_0", "p_1"});
  NodeGradePreview preview = gradePreviewOf(graph, 250);
  preview.highlightedNodeId = "n1";
  const SceneNodePtr scene = preview.build(state, kGradeBox, 1);
  const auto passes = gradePassesOf(scene);
  ASSERT_EQ(passes.size(), 2u);
  const auto& second = passes[0]->floats;  // walked parents first
  const auto& first = passes[1]->floats;
  ASSERT_EQ(first.size(), 21u);
  // At 250 ms the window is a quarter of the way between its keys, so x is 0.2 + 0.4 × 0.25 = 0.3.
  // The size is passed as half extents, so 0.4 becomes 0.2.
  EXPECT_EQ(std::vector<float>(first.begin(), first.begin() + 11),
            (std::vector<float>{33, 1, 1, 0, 0.05f, 0, 0.3f, 0.5f, 0.2f, 0.2f, 0}));
  EXPECT_EQ(first[11], 0) << "no qualifier";
  EXPECT_EQ(first[20], 1) << "the highlighted node";
  EXPECT_EQ(second[2], 0) << "no window";
  // Indexes 11 to 19 hold the qualifier, led by its on flag, with the values of a default
  // ColorQualifier. Index 20 is the highlight and is checked apart.
  EXPECT_EQ(std::vector<float>(second.begin() + 11, second.begin() + 20),
            (std::vector<float>{1, 25, 60, 0.1f, 0.1f, 1, 0.05f, 0.95f, 0}));
  EXPECT_EQ(second[20], 0);
}

// Runs the loads' worker and main parts when told, counting bakes.
struct QueuedLutRunner {
  std::deque<std::function<void()>> work;
  std::deque<std::function<void()>> main;
  std::vector<std::string> bakes;
  std::function<void()> duringBake;

  // The callbacks keep a pointer to this object, so it must stay in place and outlive the loads
  // that use them.
  GradeLutLoadRunner runner() {
    return {[this](std::function<void()> w) { work.push_back(std::move(w)); },
            [this](std::function<void()> m) { main.push_back(std::move(m)); },
            [this](const std::string& key) {
              bakes.push_back(key);
              // The hook is cleared before it is called. Otherwise the bake of the load it starts
              // would call it again, and each load would be superseded by another without end.
              if (duringBake) std::exchange(duringBake, nullptr)();
            }};
  }
  void runAll() {
    while (!work.empty() || !main.empty()) {
      // Worker parts go first, and a main part runs only once no work is left. Each task leaves
      // its queue before it runs, since it may queue more.
      auto& queue = work.empty() ? main : work;
      auto next = std::move(queue.front());
      queue.pop_front();
      next();
    }
  }
};

TEST(GradeLutLoads, OnlyTheNewestLoadInstallsAndAGonePreviewNothing) {
  QueuedLutRunner q;
  auto state = std::make_shared<GradePreviewState>();
  int installs = 0;
  const GradeGraph first{{gradeNode("n1", brighterPrimary())}};
  const GradeGraph second{{gradeNode("n1", bentCurves()), gradeNode("n2", GlowEffect{}),
                           gradeNode("n3", brighterPrimary())}};
  // Both loads are queued before either worker part runs, so the first finds itself superseded
  // before it bakes anything.
  loadGradeLutImages(
      state, first, [&] { ++installs; }, q.runner());
  loadGradeLutImages(
      state, second, [&] { ++installs; }, q.runner());
  q.runAll();
  EXPECT_EQ(installs, 1);
  // Keys follow the position in the graph: the glow at 1 has no LUT to bake, yet the third node
  // stays p_2.
  EXPECT_EQ(q.bakes, (std::vector<std::string>{"p_0", "p_2"})) << "the first never baked";
  EXPECT_EQ(state->shownGraph, second);
  ASSERT_EQ(state->lutImages.size(), 2u);
  EXPECT_EQ(state->lutImages.at("p_2").image->width, 33 * 33);

  // A load superseded during its first bake stops after it.
  q.bakes.clear();
  q.duringBake = [&] {
    loadGradeLutImages(
        state, first, [&] { ++installs; }, q.runner());
  };
  loadGradeLutImages(
      state, second, [&] { ++installs; }, q.runner());
  q.runAll();
  // The first p_0 belongs to the superseded load, which never reaches p_2; the second belongs to
  // the load that the hook queued.
  EXPECT_EQ(q.bakes, (std::vector<std::string>{"p_0", "p_0"}));
  EXPECT_EQ(state->shownGraph, first);

  // Gone before its worker ran, or before its install: nothing happens.
  for (bool runWorker : {false, true}) {
    auto gone = std::make_shared<GradePreviewState>();
    loadGradeLutImages(
        gone, first, [&] { ++installs; }, q.runner());
    // Running just the worker part leaves the install waiting in the main queue, which is the
    // second moment at which the state can vanish.
    if (runWorker) {
      auto work = std::move(q.work.front());
      q.work.pop_front();
      work();
    }
    const int before = installs;
    // This has to drop the last reference. If a queued part held the state strongly, it would
    // survive, install and raise the count.
    gone.reset();
    q.runAll();
    EXPECT_EQ(installs, before);
  }
}

TEST(GradeLutLoads, AnUnreadableLutPathIsLeftOutAndTheGraphInstalls) {
  testing::TempDir dir;
  const auto folder = dir.path() / "looks.cube";
  // A directory carries the .cube name, so the path exists but cannot be read as a LUT.
  std::filesystem::create_directories(folder);
  const auto cube = dir.path() / "warm.cube";
  // An identity cube: size 2 needs 2 × 2 × 2 = 8 rows, with red changing fastest.
  std::ofstream(cube) << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
  QueuedLutRunner q;
  auto state = std::make_shared<GradePreviewState>();
  const GradeGraph graph{{gradeNode("n1", testing::lutAt(folder.string())),
                          gradeNode("n2", GlowEffect{}),
                          gradeNode("n3", testing::lutAt(cube.string()))}};
  loadGradeLutImages(state, graph, {}, q.runner());
  q.runAll();
  EXPECT_EQ(state->shownGraph, graph);
  // The failed first node does not shift the keys, so the readable LUT is still found under p_2.
  EXPECT_TRUE(state->lutImages.contains("p_2"));
}

TEST(GradePreviews, NewGraphsBakeAndTimesDoNot) {
  QueuedLutRunner q;
  int redraws = 0;
  GradePreviews previews(
      nullptr, [&] { ++redraws; }, q.runner());
  GradeNode lit = gradeNode("n1", brighterPrimary());
  lit.mask = keyedGradeWindow();
  const GradeGraph graph{{lit}};
  std::vector<float> windows;
  for (int64_t t : {0, 500, 1000}) {
    // The reference is taken before the load has run, and the build below sees the installed image
    // through it.
    const GradePreviewState& state = previews.stateFor("s1", graph);
    q.runAll();
    const SceneNodePtr scene = gradePreviewOf(graph, t).build(state, kGradeBox, 1);
    const auto passes = gradePassesOf(scene);
    ASSERT_EQ(passes.size(), 1u);
    // Float 6 is the window's x, which comes from the preview's time and not from the loaded
    // state.
    windows.push_back(passes[0]->floats[6]);
  }
  EXPECT_EQ(windows, (std::vector<float>{0.2f, 0.4f, 0.6f}));
  EXPECT_EQ(q.bakes.size(), 1u);
  EXPECT_EQ(redraws, 1);
  // Opacity is not a colour change, but it makes the graph a different one, and that alone causes
  // a new bake under the same key.
  lit.opacity = 0.5;
  previews.stateFor("s1", GradeGraph{{lit}});
  q.runAll();
  EXPECT_EQ(q.bakes.size(), 2u);
  // A second key gets a state of its own, even for a graph already seen under s1.
  previews.stateFor("timeline", graph);
  q.runAll();
  EXPECT_EQ(previews.size(), 2u);
  previews.retain({"timeline"});
  EXPECT_EQ(previews.size(), 1u);
}

}  // namespace
}  // namespace tandrel
