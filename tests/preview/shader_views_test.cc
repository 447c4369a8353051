/*
 * Checks the scene nodes that wrap a child in a shader pass, without running a shader. Each view
 * function turns its arguments and the view's scale into a flat list of floats, whose order and
 * length are the contract with the shader's uniforms. The tests unpack the node and compare that
 * list by index, along with the child and the fallback.
 */
#include "preview/shader_views.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tandrel {
namespace {

// Throws std::bad_variant_access for another kind of node. The reference points into the node, so
// the caller must keep the node alive while using it.
const ShaderPassNode& passOf(const SceneNodePtr& node) {
  return std::get<ShaderPassNode>(node->value);
}

TEST(ShaderViews, WrappersPassTheirFloatsScaledForTheView) {
  // The canvas shows the output at 540 / 1080 = 0.5, and the pixel ratio of 2 cancels that out,
  // which is why several scaled floats below are 1.
  const ShaderViewScale scale{.canvasWidth = 540, .outputWidth = 1080, .devicePixelRatio = 2};
  const auto child = sceneNode(StackNode{});
  struct Case {
    SceneNodePtr view;
    const char* asset;
    std::vector<float> floats;
  };
  // Flags travel as 1 or 0, and the mask's 90 degrees as pi / 2 radians. The mask's 0.6 and 0.2
  // arrive halved, as 0.3 and 0.1.
  const Case cases[] = {
      {toneShaderView(0.25, -0.5, child), "shaders/tone.frag", {0.25f, -0.5f}},
      // dpr ÷ inverseScale = 2 ÷ 2.
      {pixelFxShaderView(-6, 3, 6, 0.4, true, 12, scale, child, child),
       "shaders/pixel_fx.frag",
       {-6, 3, 6, 1, 0.4f, 1, 12}},
      {effectFxShaderView(2, 0.7, 0.15, scale, child),
       "shaders/effect_fx.frag",
       {2, 0.7f, 0.15f, 1}},
      {chromaKeyShaderView(44, 21, 0.3, 0.1, 1.5, true, 1, scale, child),
       "shaders/chroma_key.frag",
       {44, 21, 0.3f, 0.1f, 3, 1, 1}},
      // previewScale × dpr: a dpr of 2 doubles it.
      {sharpenShaderView(0.8, scale, child), "shaders/sharpen.frag", {0.8f, 1}},
      {shapeMaskShaderView(1, 0.5, 0.4, 0.6, 0.2, 90, 0.1, true, child),
       "shaders/shape_mask.frag",
       {1, 0.5f, 0.4f, 0.3f, 0.1f, static_cast<float>(std::numbers::pi / 2), 0.1f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asset);
    const auto& pass = passOf(c.view);
    EXPECT_EQ(pass.asset, c.asset);
    ASSERT_EQ(pass.floats.size(), c.floats.size());
    for (size_t i = 0; i < c.floats.size(); ++i) EXPECT_FLOAT_EQ(pass.floats[i], c.floats[i]) << i;
    EXPECT_EQ(pass.child, child);
  }
  // The pixel ratio is left at its default, which acts as 1, so the 0.5 of the canvas scale
  // remains.
  const auto single = ShaderViewScale{.canvasWidth = 540, .outputWidth = 1080};
  EXPECT_FLOAT_EQ(passOf(sharpenShaderView(0.8, single, child)).floats[1], 0.5f);
}

TEST(ShaderViews, BeautyPassesAtMostFourFacesAndZeroSlots) {
  const auto child = sceneNode(StackNode{});
  const ShaderViewScale scale{.devicePixelRatio = 2};
  const std::vector<FaceEllipse> six(6, FaceEllipse{0.5, 0.4, 0.1, 0.2});
  // Held in a variable because the floats read below are a reference into this node.
  const auto manyView = beautyShaderView(0.6, 0.3, 0.2, 5, six, scale, child);
  const auto& many = passOf(manyView).floats;
  // Five leading floats plus four faces of four floats each. Index 20 is the last value of the
  // fourth face; the fifth and sixth faces are dropped.
  ASSERT_EQ(many.size(), 21u);
  EXPECT_FLOAT_EQ(many[3], 10);  // radius × dpr
  EXPECT_FLOAT_EQ(many[4], 4);
  EXPECT_FLOAT_EQ(many[20], 0.2f);

  const std::vector<FaceEllipse> one{{0.5, 0.4, 0.1, 0.2}};
  const auto singleView = beautyShaderView(0.6, 0.3, 0.2, 5, one, scale, child);
  const auto& single = passOf(singleView).floats;
  ASSERT_EQ(single.size(), 21u);
  EXPECT_FLOAT_EQ(single[4], 1);
  EXPECT_FLOAT_EQ(single[5], 0.5f);
  // The one face fills 5 to 8. The unused slots must still be sent as zeros, so the length stays
  // 21 for any number of faces.
  for (size_t i = 9; i < 21; ++i) EXPECT_EQ(single[i], 0) << i;
}

TEST(ShaderViews, MaskMergeFallsBackToTheContentAlone) {
  const auto content = sceneNode(StackNode{});
  const auto matte = sceneNode(StackNode{});
  const auto view = maskMergeShaderView({10, 20, 30, 40}, content, matte);
  // The pass sees content and matte side by side in an area twice as wide.
  const auto& area = std::get<AreaNode>(view->value);
  EXPECT_EQ(area.area, (CanvasRect{10, 20, 60, 40}));
  const auto& pass = passOf(area.child);
  EXPECT_EQ(pass.fallback, content);
  EXPECT_TRUE(pass.samplers.empty());
  EXPECT_TRUE(pass.floats.empty());
  const auto& row = std::get<StackNode>(pass.child->value).children;
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0], content);
  const auto& moved = std::get<TransformNode>(row[1]->value);
  // The matte moves right by the content's width of 30, into the second half of the doubled area.
  EXPECT_EQ(moved.transform.e, 30);
  EXPECT_EQ(moved.child, matte);
}

}  // namespace
}  // namespace tandrel
