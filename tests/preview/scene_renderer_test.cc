#include "preview/ui/scene_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "preview/shader_views.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/shader_program_cache.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

#include <cairo.h>

namespace tandrel {
namespace {

struct Rgba {
  int r, g, b, a;
};

// A 40 × 40 canvas drawn offscreen, on desktop OpenGL and on OpenGL ES.
class SceneRendererTest : public ::testing::TestWithParam<OffscreenGl::Api> {
 protected:
  static constexpr int kSize = 40;

  void SetUp() override {
    setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
    try {
      gl_.emplace(kSize, kSize, GetParam());
    } catch (const std::exception& error) {
      GTEST_SKIP() << error.what();
    }
    renderer_.emplace();
  }
  void TearDown() override { renderer_.reset(); }

  void draw(const SceneNodePtr& scene, double dpr = 1) {
    renderer_->draw(scene, gl_->framebuffer(), kSize, kSize, dpr);
    pixels_ = gl_->readPixels();
  }
  Rgba at(int x, int y) const {
    const auto* p = &pixels_[(static_cast<size_t>(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  void expectNear(int x, int y, Rgba expected, int tolerance = 1) const {
    const Rgba got = at(x, y);
    EXPECT_NEAR(got.r, expected.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, expected.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, expected.b, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.a, expected.a, tolerance) << "at " << x << "," << y;
  }

  std::optional<OffscreenGl> gl_;
  std::optional<SceneRenderer> renderer_;
  std::vector<std::uint8_t> pixels_;
};

SceneNodePtr solid(CanvasRect rect, SceneColor color) { return sceneNode(SolidNode{rect, color}); }

const SceneColor kRed{1, 0, 0, 1};
const SceneColor kBlue{0, 0, 1, 1};

TEST_P(SceneRendererTest, ClipsTransformsAndFadesItsChildren) {
  draw(sceneNode(StackNode{{
      // Left half: red clipped to its top 10 rows.
      sceneNode(ClipNode{{0, 0, 20, 10}, solid({0, 0, 20, 40}, kRed)}),
      // Right half: a 10 × 10 blue square moved to (25, 25) at half opacity.
      sceneNode(TransformNode{SceneAffine::translation(25, 25),
                              sceneNode(OpacityNode{0.5, solid({0, 0, 10, 10}, kBlue)})}),
      // Scaled by 2 and turned 90° about the origin: x in -20..0 maps from y.
      sceneNode(TransformNode{
          SceneAffine::translation(40, 0) * SceneAffine::rotation(90) * SceneAffine::scaling(2, 2),
          solid({0, 0, 5, 2}, SceneColor{0, 1, 0, 1})}),
  }}));
  expectNear(5, 5, {255, 0, 0, 255});
  expectNear(5, 15, {0, 0, 0, 0});
  expectNear(30, 30, {0, 0, 128, 128});
  expectNear(24, 30, {0, 0, 0, 0});
  // The green bar: 4 wide (36..40) and 10 high after the turn.
  expectNear(38, 5, {0, 255, 0, 255});
  expectNear(38, 12, {0, 0, 0, 0});
  expectNear(34, 5, {0, 0, 0, 0});
}

TEST_P(SceneRendererTest, ColorMatrixOffsetsAreInByteUnits) {
  // Keeps red, zeroes green, sets blue to 51 (0.2) through its offset.
  const std::array<float, 20> matrix{1, 0, 0, 0, 0,   //
                                     0, 0, 0, 0, 0,   //
                                     0, 0, 0, 0, 51,  //
                                     0, 0, 0, 1, 0};
  draw(sceneNode(ColorMatrixNode{matrix, solid({0, 0, 40, 40}, SceneColor{0.6f, 0.8f, 0, 1})}));
  expectNear(10, 10, {153, 0, 51, 255});
}

// The W3C separable blend functions over straight colours.
double blendFunction(BlendMode mode, double b, double s) {
  const auto hardLight = [](double b, double s) {
    return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
  };
  switch (mode) {
    case BlendMode::srcOver:
    case BlendMode::plus:
      return s;
    case BlendMode::screen:
      return b + s - b * s;
    case BlendMode::multiply:
      return b * s;
    case BlendMode::overlay:
      return hardLight(s, b);
    case BlendMode::darken:
      return std::min(b, s);
    case BlendMode::lighten:
      return std::max(b, s);
    case BlendMode::softLight: {
      if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
      const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
      return b + (2 * s - 1) * (d - b);
    }
    case BlendMode::hardLight:
      return hardLight(b, s);
    case BlendMode::difference:
      return std::abs(b - s);
    case BlendMode::colorDodge:
      return b == 0 ? 0 : s == 1 ? 1 : std::min(1.0, b / (1 - s));
    case BlendMode::colorBurn:
      return b == 1 ? 1 : s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
  }
  return s;
}

TEST_P(SceneRendererTest, BlendModesFollowTheW3cFormulas) {
  // An opaque backdrop and a source at 80 % alpha, in channels that take
  // both branches of the piecewise modes.
  const SceneColor backdrop{0.2f, 0.7f, 0.5f, 1};
  const SceneColor source{0.9f, 0.3f, 0.6f, 0.8f};
  for (int m = 0; m <= static_cast<int>(BlendMode::colorBurn); ++m) {
    const auto mode = static_cast<BlendMode>(m);
    SCOPED_TRACE(m);
    draw(sceneNode(StackNode{{solid({0, 0, 40, 40}, backdrop),
                              sceneNode(BlendBox{mode, solid({0, 0, 40, 40}, source)})}}));
    const float cb[] = {backdrop.r, backdrop.g, backdrop.b};
    const float cs[] = {source.r, source.g, source.b};
    int expected[3];
    for (int i = 0; i < 3; ++i) {
      const double as = source.a;
      const double mixed = mode == BlendMode::plus
                               ? std::min(1.0, cs[i] * as + cb[i])
                               : (1 - as) * cb[i] + as * blendFunction(mode, cb[i], cs[i]);
      expected[i] = static_cast<int>(std::lround(mixed * 255));
    }
    expectNear(20, 20, {expected[0], expected[1], expected[2], 255}, 2);
  }
}

TEST_P(SceneRendererTest, BlurSpreadsAGaussianProfile) {
  // A white half plane ending at x = 20, blurred with σ 3: the coverage at a
  // pixel's centre is the normal distribution's CDF of its distance.
  const double sigma = 3;
  draw(sceneNode(BlurNode{sigma, solid({-40, -40, 60, 120}, SceneColor{1, 1, 1, 1})}));
  for (int x : {12, 16, 19, 20, 23, 26}) {
    const double coverage = 0.5 * std::erfc((x + 0.5 - 20) / (sigma * std::sqrt(2.0)));
    EXPECT_NEAR(at(x, 20).a, 255 * coverage, 2) << x;
  }
  // Nothing beyond three σ.
  EXPECT_EQ(at(35, 20).a, 0);
  // A picture covering the canvas keeps its edges.
  draw(sceneNode(BlurNode{sigma, solid({0, 0, 40, 40}, SceneColor{1, 1, 1, 1})}));
  EXPECT_EQ(at(0, 0).a, 255);
  EXPECT_EQ(at(39, 20).a, 255);

  // A large σ runs on a shrunk copy and keeps the profile roughly.
  const double large = 12;
  draw(sceneNode(BlurNode{large, solid({-80, -80, 100, 200}, SceneColor{1, 1, 1, 1})}));
  for (int x : {4, 12, 20, 28, 36}) {
    const double coverage = 0.5 * std::erfc((x + 0.5 - 20) / (large * std::sqrt(2.0)));
    EXPECT_NEAR(at(x, 20).a, 255 * coverage, 14) << x;
  }
}

TEST_P(SceneRendererTest, GradientMaskAndImagesKeepTheirOrientation) {
  auto image = std::make_shared<ScenePixels>();
  image->width = 1;
  image->height = 2;
  image->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red on top of blue
  draw(sceneNode(StackNode{{
      sceneNode(ImageNode{image, {0, 0, 20, 40}, true}),
      sceneNode(GradientMaskNode{20, 0, 40, 0, 1, 0, solid({20, 0, 20, 40}, kRed)}),
  }}));
  expectNear(10, 5, {255, 0, 0, 255});
  expectNear(10, 35, {0, 0, 255, 255});
  // The ramp from x = 20 to 40, sampled at pixel centres.
  for (int x : {20, 25, 30, 39}) {
    EXPECT_NEAR(at(x, 5).a, 255 * (1 - (x + 0.5 - 20) / 20), 1) << x;
  }
}

TEST_P(SceneRendererTest, DevicePixelRatioScalesTheCanvas) {
  draw(solid({0, 0, 10, 10}, kRed), 2);
  expectNear(19, 19, {255, 0, 0, 255});
  expectNear(21, 21, {0, 0, 0, 0});
}

TEST_P(SceneRendererTest, PainterDrawsWithCairoInItsBox) {
  draw(sceneNode(PainterNode{{10, 10, 20, 20}, [](cairo_t* cr, double w, double h) {
                               cairo_set_source_rgba(cr, 0, 0, 1, 1);
                               cairo_rectangle(cr, 0, 0, w / 2, h);
                               cairo_fill(cr);
                             }}));
  expectNear(15, 20, {0, 0, 255, 255});
  expectNear(25, 20, {0, 0, 0, 0});
  expectNear(5, 20, {0, 0, 0, 0});
}

TEST_P(SceneRendererTest, ShaderAssetsCompileAndTakeTheirViewsFloats) {
  auto cache = ShaderProgramCache::forCurrentContext(ShaderPool::views);
  for (const auto& use : kShaderViewAssets) {
    SCOPED_TRACE(use.asset);
    const ShaderProgram* program = cache->program(use.asset);
    ASSERT_NE(program, nullptr);
    EXPECT_GE(program->floatCount, use.floats);
  }
}

TEST_P(SceneRendererTest, ShaderViewsShareOneCompileAndFallBackOnFailure) {
  auto cache = ShaderProgramCache::forCurrentContext(ShaderPool::views);
  const auto red = solid({0, 0, 40, 40}, kRed);
  const auto blue = solid({0, 0, 40, 40}, kBlue);
  const int before = cache->compiles();
  // Two views of one asset: one compile. Highlights of 1 leave pure red.
  draw(sceneNode(StackNode{{toneShaderView(0, 1, red), toneShaderView(0, 1, red)}}));
  EXPECT_EQ(cache->compiles(), before + 1);
  expectNear(5, 5, {255, 0, 0, 255});
  // A missing asset shows the fallback, and is not tried again.
  const auto broken = shaderView("shaders/none_such.frag", {}, {}, red, blue);
  draw(broken);
  draw(broken);
  EXPECT_EQ(cache->compiles(), before + 2);
  expectNear(5, 5, {0, 0, 255, 255});
  // The view built again with another asset runs the new one (a sharpen of
  // a flat colour leaves it as it is) rather than its fallback.
  draw(shaderView("shaders/sharpen.frag", {1, 1}, {}, red, blue));
  expectNear(5, 5, {255, 0, 0, 255});
}

TEST_P(SceneRendererTest, MaskMergeKeepsTheContentWhereTheMatteIsWhite) {
  auto matte = std::make_shared<ScenePixels>();
  matte->width = 2;
  matte->height = 1;
  matte->rgba = {255, 255, 255, 255, 0, 0, 0, 255};  // white left, black right
  draw(maskMergeShaderView(solid({0, 0, 40, 40}, kRed), matte));
  expectNear(5, 20, {255, 0, 0, 255});
  expectNear(35, 20, {0, 0, 0, 0});
}

// The render's lookup-table filter for shadows and highlights, on the same
// testsrc2 frame.
TEST_P(SceneRendererTest, ToneMatchesTheRendersFilter) {
  testing::TempDir dir;
  const auto readRaw = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const auto frame = [&](const std::string& filter, const char* name) {
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=s=40x40", "-frames:v", "1"};
    if (!filter.empty()) args.insert(args.end(), {"-vf", filter});
    const auto file = dir.path() / name;
    args.insert(args.end(), {"-pix_fmt", "rgba", "-f", "rawvideo", file.string()});
    testing::runTestFfmpeg(args);
    return readRaw(file);
  };
  const std::string v = "(val/255)";
  const std::string curve = "'clip(255*(" + v + "+0.25*(0.6*4*" + v + "*pow(1-" + v +
                            ",3)+-0.4*4*pow(" + v + ",3)*(1-" + v + "))),0,255)'";
  const auto source = frame("", "source.rgba");
  const auto expected = frame("lutrgb=r=" + curve + ":g=" + curve + ":b=" + curve, "tone.rgba");
  auto image = std::make_shared<ScenePixels>(ScenePixels{40, 40, source});
  draw(toneShaderView(0.6, -0.4, sceneNode(ImageNode{image, {0, 0, 40, 40}, true})));
  ASSERT_EQ(expected.size(), pixels_.size());
  double total = 0;
  int worst = 0;
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const int difference = std::abs(int(pixels_[i]) - int(expected[i]));
    total += difference;
    worst = std::max(worst, difference);
  }
  EXPECT_LE(total / pixels_.size(), 0.25);
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Dialects, SceneRendererTest,
                         ::testing::Values(OffscreenGl::Api::openGl33Core,
                                           OffscreenGl::Api::openGlEs30),
                         [](const auto& info) {
                           return info.param == OffscreenGl::Api::openGlEs30 ? "Es30" : "Gl33";
                         });

}  // namespace
}  // namespace tandrel
