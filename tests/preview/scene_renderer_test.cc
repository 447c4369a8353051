#include "preview/ui/scene_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "ffmpeg_frames.h"
#include "preview/grade_preview_shaders.h"
#include "preview/shader_views.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/shader_program_cache.h"
#include "still_video_output.h"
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

TEST_P(SceneRendererTest, ADrawingThatCoversTheCanvasLeavesNothingOfTheLastFrame) {
  // Transparent on the left, green on the right.
  auto half = std::make_shared<ScenePixels>();
  half->width = 2;
  half->height = 1;
  half->rgba = {0, 0, 0, 0, 0, 255, 0, 255};
  const auto image = sceneNode(ImageNode{half, {0, 0, 40, 40}, true});
  struct Case {
    SceneNodePtr scene;
    Rgba left;
  };
  const Case cases[] = {
      {image, {0, 0, 0, 0}},
      {toneShaderView(0, 0, image), {0, 0, 0, 0}},
      {sceneNode(OpacityNode{0.5, solid({0, 0, 40, 40}, kBlue)}), {0, 0, 128, 128}},
  };
  for (const auto& c : cases) {
    draw(solid({0, 0, 40, 40}, kRed));
    draw(c.scene);
    expectNear(5, 20, c.left);
    EXPECT_EQ(at(35, 20).r, 0);
  }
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

TEST_P(SceneRendererTest, LargeBlursKeepTheProfileWhicheverWayTheyShrink) {
  // σ 12 runs on a shrunk copy. A solid or a per-pixel pass is drawn
  // straight at the smaller size; a pass that measures in device pixels (a
  // red shift of 6) is drawn at full size and shrunk after, so its shift
  // stays 6 pixels. Each keeps the profile, and the edges of the picture
  // (white left of x = 20 over black) that covers the canvas.
  const ShaderViewScale unit{.canvasWidth = 40, .outputWidth = 40, .devicePixelRatio = 1};
  struct Case {
    const char* name;
    std::function<SceneNodePtr(SceneNodePtr)> wrap;
    double redEdge;
  };
  const Case cases[] = {
      {"solid", [](SceneNodePtr x) { return x; }, 20},
      {"per-pixel pass", [](SceneNodePtr x) { return toneShaderView(0, 0, x); }, 20},
      {"device-pixel pass",
       [unit](SceneNodePtr x) { return pixelFxShaderView(6, 0, 0, 0, false, 0, unit, x, x); }, 26},
  };
  const double sigma = 12;
  const auto picture = sceneNode(StackNode{{solid({0, 0, 40, 40}, SceneColor{0, 0, 0, 1}),
                                            solid({0, 0, 20, 40}, SceneColor{1, 1, 1, 1})}});
  const auto profile = [&](int x, double edge) {
    return 255 * 0.5 * std::erfc((x + 0.5 - edge) / (sigma * std::sqrt(2.0)));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    draw(sceneNode(BlurNode{sigma, c.wrap(picture)}));
    for (int x : {4, 12, 20, 28, 36}) {
      EXPECT_NEAR(at(x, 20).g, profile(x, 20), 14) << x;
      EXPECT_NEAR(at(x, 20).r, profile(x, c.redEdge), 14) << x;
    }
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}}) {
      EXPECT_EQ(at(x, y).a, 255) << x << "," << y;
    }
  }
}

TEST_P(SceneRendererTest, GradientMaskAndImagesKeepTheirOrientation) {
  auto image = std::make_shared<ScenePixels>();
  image->width = 1;
  image->height = 2;
  image->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red on top of blue
  draw(sceneNode(StackNode{{
      sceneNode(ImageNode{image, {0, 0, 20, 40}, true}),
      sceneNode(
          GradientMaskNode{.from = {20, 0}, .to = {40, 0}, .child = solid({20, 0, 20, 40}, kRed)}),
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

TEST_P(SceneRendererTest, StillVideosDrawFittedInTheirBoxes) {
  auto picture = std::make_shared<ScenePixels>();
  picture->width = 1;
  picture->height = 2;
  picture->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red on top of blue
  testing::StillVideoOutput still(picture);
  testing::drawStillVideos(*renderer_, {&still});
  // Contain in a square: a 20-wide picture between black bars.
  draw(sceneNode(VideoNode{&still.output(), {0, 0, 40, 40}, VideoFit::contain, true, true}));
  expectNear(20, 5, {255, 0, 0, 255});
  expectNear(20, 35, {0, 0, 255, 255});
  expectNear(5, 20, {0, 0, 0, 255});
  // Cover in a wide box: the picture's middle rows, red above blue.
  draw(sceneNode(VideoNode{&still.output(), {0, 10, 40, 20}, VideoFit::cover, false, true}));
  expectNear(20, 15, {255, 0, 0, 255});
  expectNear(20, 25, {0, 0, 255, 255});
  expectNear(20, 5, {0, 0, 0, 0});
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

TEST_P(SceneRendererTest, GradeFilterAssetsCompileInTheirPool) {
  auto cache = ShaderProgramCache::forCurrentContext(ShaderPool::gradePreviews);
  for (const char* asset : kGradePreviewShaderAssets) {
    SCOPED_TRACE(asset);
    EXPECT_NE(cache->program(asset), nullptr);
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
  // In the right half of the canvas: the matte keeps the box's left half.
  const CanvasRect box{20, 0, 20, 40};
  draw(sceneNode(StackNode{
      {solid({0, 0, 20, 40}, kBlue),
       maskMergeShaderView(box, solid(box, kRed), sceneNode(ImageNode{matte, box, true}))}}));
  expectNear(25, 20, {255, 0, 0, 255});
  expectNear(35, 20, {0, 0, 0, 0});
  expectNear(5, 20, {0, 0, 255, 255});  // nothing of the pass lands outside the box
}

TEST_P(SceneRendererTest, ShapeMasksAndBeautyActInsideTheirShapes) {
  const auto grey = solid({0, 0, 40, 40}, SceneColor{0.5f, 0.5f, 0.5f, 1});
  // A centred rectangle half the width and a quarter of the height, hard.
  draw(shapeMaskShaderView(0, 0.5, 0.5, 0.5, 0.25, 0, 0, false, grey));
  expectNear(20, 20, {128, 128, 128, 255});
  expectNear(5, 20, {0, 0, 0, 0});
  expectNear(20, 12, {0, 0, 0, 0});
  // Inverted, turned by 90°: the rectangle now stands upright.
  draw(shapeMaskShaderView(0, 0.5, 0.5, 0.5, 0.25, 90, 0, true, grey));
  expectNear(20, 20, {0, 0, 0, 0});
  expectNear(20, 12, {0, 0, 0, 0});
  expectNear(5, 20, {128, 128, 128, 255});
  // A line through the centre keeps the half above it.
  draw(shapeMaskShaderView(2, 0.5, 0.5, 0, 0, 0, 0, false, grey));
  expectNear(20, 10, {128, 128, 128, 255});
  expectNear(20, 30, {0, 0, 0, 0});

  // One face on the left half: brightened there, untouched on the right.
  const ShaderViewScale unit{.canvasWidth = 40, .outputWidth = 40, .devicePixelRatio = 1};
  const FaceEllipse face{0.25, 0.5, 0.2, 0.2};
  draw(beautyShaderView(0.85, 1, 0, 2, std::span(&face, 1), unit, grey));
  const int lifted = static_cast<int>(std::lround(255 * std::pow(128 / 255.0, 1 / 1.45)));
  expectNear(10, 20, {lifted, lifted, lifted, 255});
  expectNear(30, 20, {128, 128, 128, 255});
}

TEST_P(SceneRendererTest, AnAreaGivesItsShadersItsOwnSizeAndCutsOffTheRest) {
  const auto grey = solid({0, 0, 40, 40}, SceneColor{0.5f, 0.5f, 0.5f, 1});
  // A centred rectangle of half the area's size: x 25..35, y 10..30.
  const auto masked = sceneNode(
      AreaNode{{20, 0, 20, 40}, shapeMaskShaderView(0, 0.5, 0.5, 0.5, 0.5, 0, 0, false, grey)});
  draw(masked);
  expectNear(30, 20, {128, 128, 128, 255});
  expectNear(22, 20, {0, 0, 0, 0});
  expectNear(30, 5, {0, 0, 0, 0});
  expectNear(10, 20, {0, 0, 0, 0});
  // Moved and drawn at twice the size, the area keeps its picture.
  draw(sceneNode(
      TransformNode{SceneAffine::translation(-40, 0) * SceneAffine::scaling(2, 1), masked}));
  expectNear(20, 20, {128, 128, 128, 255});
  expectNear(8, 20, {0, 0, 0, 0});
  expectNear(32, 20, {0, 0, 0, 0});
}

// One row of the parity table: the preview's scene over the source frame
// and the render's filter text for the same setting.
struct ParityCase {
  const char* name;
  std::function<SceneNodePtr(SceneNodePtr)> scene;
  std::string filter;
  double meanTolerance;  // per channel value, 0..255
  int maxTolerance;
  bool alphaOnly = false;
  // Pixels this close to the frame's edge are left out: FFmpeg's chroma key
  // reads stale samples beyond the frame.
  int border = 0;
};

std::string lutrgbAll(const std::string& expression) {
  const std::string quoted = "'" + expression + "'";
  return "lutrgb=r=" + quoted + ":g=" + quoted + ":b=" + quoted;
}

SceneNodePtr withMatrix(std::array<float, 20> matrix, SceneNodePtr child) {
  return sceneNode(ColorMatrixNode{matrix, std::move(child)});
}

std::vector<ParityCase> parityCases() {
  const ShaderViewScale unit{.canvasWidth = 40, .outputWidth = 40, .devicePixelRatio = 1};
  const std::string v = "(val/255)";
  const std::string tone = "clip(255*(" + v + "+0.25*(0.6*4*" + v + "*pow(1-" + v +
                           ",3)+-0.4*4*pow(" + v + ",3)*(1-" + v + "))),0,255)";
  // Sepia at intensity 0.6: the identity blended with the sepia matrix.
  const double sepia[9] = {0.393, 0.769, 0.189, 0.349, 0.686, 0.168, 0.272, 0.534, 0.131};
  std::array<float, 20> sepiaMatrix{};
  std::string sepiaFilter = "colorchannelmixer=";
  const char* names[9] = {"rr", "rg", "rb", "gr", "gg", "gb", "br", "bg", "bb"};
  for (int i = 0; i < 9; ++i) {
    const double m = 0.4 * (i % 4 == 0 ? 1 : 0) + 0.6 * sepia[i];
    sepiaMatrix[(i / 3) * 5 + i % 3] = static_cast<float>(m);
    sepiaFilter += std::string(i ? ":" : "") + names[i] + "=" + std::to_string(m);
  }
  sepiaMatrix[18] = 1;
  // Levels: each channel's input range stretched to 0..255.
  const double levels[6] = {0.1, 0.8, 0.05, 0.9, 0.2, 1};
  std::array<float, 20> levelsMatrix{};
  for (size_t c = 0; c < 3; ++c) {
    const double scale = 1 / (levels[2 * c + 1] - levels[2 * c]);
    levelsMatrix[c * 5 + c] = static_cast<float>(scale);
    levelsMatrix[c * 5 + 4] = static_cast<float>(-levels[2 * c] * 255 * scale);
  }
  levelsMatrix[18] = 1;
  // Pure green as the compositor passes it: BT.601 full-range chroma.
  const double keyCb = 128 - 0.33126 * 255;
  const double keyCr = 128 - 0.41869 * 255;
  return {
      {"tone", [](SceneNodePtr x) { return toneShaderView(0.6, -0.4, x); }, lutrgbAll(tone), 0.25,
       1},
      {"posterize", [unit](SceneNodePtr x) { return effectFxShaderView(0, 5, 0, unit, x); },
       lutrgbAll("floor(val*5/256)*255/4"), 0.05, 1},
      {"invert",
       [](SceneNodePtr x) {
         return withMatrix(
             {0.4f, 0, 0, 0, 76.5f, 0, 0.4f, 0, 0, 76.5f, 0, 0, 0.4f, 0, 76.5f, 0, 0, 0, 1, 0}, x);
       },
       lutrgbAll("val+(255-2*val)*0.3"), 0.25, 1},
      {"sepia", [sepiaMatrix](SceneNodePtr x) { return withMatrix(sepiaMatrix, x); }, sepiaFilter,
       0.25, 1},
      {"levels", [levelsMatrix](SceneNodePtr x) { return withMatrix(levelsMatrix, x); },
       "colorlevels=rimin=0.1:rimax=0.8:gimin=0.05:gimax=0.9:bimin=0.2:bimax=1", 0.5, 2},
      {"chroma key alpha",
       [=](SceneNodePtr x) {
         return chromaKeyShaderView(keyCb, keyCr, 0.2, 0.1, 1, false, 0, unit, x);
       },
       "chromakey=color=0x00ff00:similarity=0.200:blend=0.100", 0.1, 1, true, 1},
      {"lenscorrection",
       [unit](SceneNodePtr x) { return effectFxShaderView(2, 0.7, 0.25, unit, x); },
       "lenscorrection=k1=0.7:k2=0.25:i=bilinear:fc=black", 0.05, 1},
      {"sobel", [unit](SceneNodePtr x) { return effectFxShaderView(3, 4, 0, unit, x); },
       "sobel=planes=1:scale=4,lutyuv=y='clip(235-val,16,235)':u=128:v=128", 0.05, 1},
      {"rgbashift",
       [unit](SceneNodePtr x) { return pixelFxShaderView(-3, 2, 3, 0, true, 0, unit, x, x); },
       "rgbashift=rh=-3:gv=2:bh=3", 0.05, 1},
      // The render sharpens the reel's BT.709 limited luma.
      {"unsharp", [unit](SceneNodePtr x) { return sharpenShaderView(0.8, unit, x); },
       "scale=out_color_matrix=bt709:out_range=tv,format=yuv444p,"
       "unsharp=lx=5:ly=5:la=0.8:cx=5:cy=5:ca=0,"
       "scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int",
       0.6, 30},
  };
}

// Each shader or colour matrix against the render's FFmpeg filter for the
// same setting, on one testsrc2 frame. From RGBA, FFmpeg runs the filters
// that work in YUV on 4:4:4, so chroma neighbours are one pixel apart.
TEST_P(SceneRendererTest, LooksMatchTheRendersFilters) {
  testing::TempDir dir;
  const auto sourceFile = dir.path() / "source.rgba";
  const auto image = testing::testsrcFrame(sourceFile, kSize);
  const auto source = sceneNode(ImageNode{image, {0, 0, kSize, kSize}, true});
  int index = 0;
  for (const auto& row : parityCases()) {
    SCOPED_TRACE(row.name);
    const auto expected =
        testing::ffmpegFiltered(sourceFile, kSize, row.filter,
                                dir.path() / ("expected" + std::to_string(index++) + ".rgba"));
    draw(row.scene(source));
    ASSERT_EQ(expected.size(), pixels_.size());
    double total = 0;
    int worst = 0;
    int count = 0;
    for (size_t i = row.alphaOnly ? 3 : 0; i < pixels_.size(); i += row.alphaOnly ? 4 : 1) {
      const int x = static_cast<int>(i / 4 % kSize);
      const int y = static_cast<int>(i / 4 / kSize);
      if (std::min({x, y, kSize - 1 - x, kSize - 1 - y}) < row.border) continue;
      const int difference = std::abs(int(pixels_[i]) - int(expected[i]));
      total += difference;
      worst = std::max(worst, difference);
      ++count;
    }
    EXPECT_LE(total / count, row.meanTolerance) << "worst " << worst;
    EXPECT_LE(worst, row.maxTolerance) << "mean " << total / count;
  }
}

// Clips that keep axes cut the drawing to their pixels: nested ones cut to
// both, groups and blurs inside are cut too, and nothing of the last frame
// stays outside.
TEST_P(SceneRendererTest, AxisKeepingClipsCutToTheirPixels) {
  draw(solid({0, 0, 40, 40}, kRed));
  const auto blues = sceneNode(OpacityNode{
      0.5, sceneNode(StackNode{{solid({0, 0, 40, 40}, kBlue), solid({0, 0, 40, 40}, kBlue)}})});
  draw(sceneNode(ClipNode{{10, 10, 20, 20}, sceneNode(ClipNode{{0, 0, 20, 40}, blues})}));
  expectNear(15, 15, {0, 0, 128, 128});
  for (const auto& [x, y] : {std::pair{25, 15}, {5, 15}, {15, 5}, {15, 35}, {35, 35}}) {
    expectNear(x, y, {0, 0, 0, 0});
  }

  // A white half plane blurred by 6 (drawn shrunk, then stretched back),
  // cut at x = 20: the same values as uncut inside, nothing beyond.
  const auto blurred = sceneNode(BlurNode{6, solid({-40, -40, 60, 120}, {1, 1, 1, 1})});
  draw(blurred);
  const auto whole = pixels_;
  draw(sceneNode(ClipNode{{0, 0, 20, 40}, blurred}));
  for (int x = 0; x < kSize; ++x) {
    const size_t i = (static_cast<size_t>(20) * kSize + x) * 4 + 3;
    EXPECT_NEAR(pixels_[i], x < 20 ? whole[i] : 0, 1) << "at x " << x;
  }
}

// A group drawn over the whole canvas still blends inside itself: a
// multiply there sees a clear backdrop, not the red beneath the group.
TEST_P(SceneRendererTest, WholeCanvasClipsAndAreasKeepTheirBlendModesInside) {
  const auto multiplied = sceneNode(BlendBox{BlendMode::multiply, solid({0, 0, 40, 40}, kBlue)});
  for (const auto& group : {sceneNode(ClipNode{{-5, -5, 50, 50}, multiplied}),
                            sceneNode(AreaNode{{0, 0, 40, 40}, multiplied})}) {
    draw(sceneNode(StackNode{{solid({0, 0, 40, 40}, kRed), group}}));
    expectNear(20, 20, {0, 0, 255, 255});
  }
}

// A fade over one picture draws it at that alpha; over more than one
// drawing (a video with black bars) it fades them as one group.
TEST_P(SceneRendererTest, FadesOverOnePictureDrawLikeTheFadedGroup) {
  testing::TempDir dir;
  const auto frame = testing::testsrcFrame(dir.path() / "source.rgba", kSize);
  auto tall = std::make_shared<ScenePixels>();
  tall->width = 1;
  tall->height = 2;
  tall->rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  testing::StillVideoOutput still(tall);
  testing::drawStillVideos(*renderer_, {&still});
  const auto fade = [](double opacity, SceneNodePtr x) {
    return sceneNode(OpacityNode{opacity, std::move(x)});
  };
  const auto group = [](SceneNodePtr x) { return sceneNode(StackNode{{std::move(x)}}); };
  const std::vector<std::pair<const char*, std::function<SceneNodePtr(bool grouped)>>> cases{
      {"turned image",
       [&](bool grouped) {
         const auto image = sceneNode(TransformNode{
             SceneAffine::rotation(30), sceneNode(ImageNode{frame, {10, -10, 30, 30}, false})});
         return fade(0.6, grouped ? group(image) : image);
       }},
      {"fade in a fade",
       [&](bool grouped) {
         const auto image = sceneNode(ImageNode{frame, {0, 0, kSize, kSize}, true});
         return fade(0.5, fade(0.7, grouped ? group(image) : image));
       }},
      {"video between black bars",
       [&](bool grouped) {
         const auto video =
             sceneNode(VideoNode{&still.output(), {0, 0, 40, 40}, VideoFit::contain, true, true});
         return fade(0.5, grouped ? group(video) : video);
       }},
  };
  for (const auto& [name, scene] : cases) {
    SCOPED_TRACE(name);
    draw(sceneNode(StackNode{{solid({0, 0, 40, 40}, kBlue), scene(true)}}));
    const auto expected = pixels_;
    draw(sceneNode(StackNode{{solid({0, 0, 40, 40}, kBlue), scene(false)}}));
    int worst = 0;
    for (size_t i = 0; i < pixels_.size(); ++i) {
      worst = std::max(worst, std::abs(int(pixels_[i]) - int(expected[i])));
    }
    EXPECT_LE(worst, 1);
  }
  // The bars stay black at half opacity over the blue.
  expectNear(5, 20, {0, 0, 128, 255});
}

// Colour matrices and the passes over them run as one program where they
// can; the picture is the one each step drawn into a layer of its own
// gives (a stack of one child keeps a step apart).
TEST_P(SceneRendererTest, ChainedFiltersDrawAsEachStepInTurn) {
  testing::TempDir dir;
  const auto frame = testing::testsrcFrame(dir.path() / "source.rgba", kSize);
  // Partly transparent, so that straight and premultiplied colour differ.
  const auto source =
      sceneNode(OpacityNode{0.7, sceneNode(ImageNode{frame, {0, 0, kSize, kSize}, true})});
  const std::array<float, 20> contrast{1.6f, 0, 0,    0, -60, 0, 1.6f, 0, 0,    -60,
                                       0,    0, 1.6f, 0, -60, 0, 0,    0, 0.9f, 0};
  const std::array<float, 20> mixing{0.5f, 0.4f, 0.1f, 0, 20, 0.2f, 0.7f, 0.1f, 0, 0,
                                     0.1f, 0.2f, 0.7f, 0, 9,  0,    0,    0,    1, 0};
  const auto apart = [](SceneNodePtr node) { return sceneNode(StackNode{{std::move(node)}}); };
  const auto matrices = [&](int count, SceneNodePtr x, bool separate) {
    for (int i = 0; i < count; ++i) {
      x = withMatrix(i % 2 ? mixing : contrast, separate ? apart(x) : x);
    }
    return x;
  };
  const ShaderViewScale unit{.canvasWidth = 40, .outputWidth = 40, .devicePixelRatio = 1};
  const FaceEllipse face{0.5, 0.5, 0.3, 0.3};
  const auto beauty = [&](SceneNodePtr x) {
    return beautyShaderView(0.8, 0.5, 0.4, 1.5, std::span(&face, 1), unit, std::move(x));
  };
  const auto tone = [](SceneNodePtr x) { return toneShaderView(0.6, -0.4, std::move(x)); };
  const auto wholeArea = [](SceneNodePtr x) {
    return sceneNode(AreaNode{{0, 0, kSize, kSize}, std::move(x)});
  };
  // Each step rounds to 8 bits either way, but a value at a tie can fall
  // the other way in float; the contrast's 1.6 grows such a level in the
  // steps after it.
  struct Case {
    const char* name;
    std::function<SceneNodePtr(bool separate)> scene;
    int tolerance = 1;
  };
  const std::vector<Case> cases{
      {"two matrices", [&](bool separate) { return matrices(2, source, separate); }},
      {"five matrices", [&](bool separate) { return matrices(5, source, separate); }, 2},
      {"tone over two matrices",
       [&](bool separate) {
         const auto under = matrices(2, source, separate);
         return tone(separate ? apart(under) : under);
       }},
      {"tone over matrices over beauty in an area",
       [&](bool separate) {
         auto under = wholeArea(beauty(source));
         under = matrices(2, separate ? apart(under) : under, separate);
         return tone(separate ? apart(under) : under);
       },
       2},
      {"tone right over beauty",
       [&](bool separate) {
         const auto under = beauty(source);
         return tone(separate ? apart(under) : under);
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    draw(row.scene(true));
    const auto expected = pixels_;
    draw(row.scene(false));
    int worst = 0;
    for (size_t i = 0; i < pixels_.size(); ++i) {
      worst = std::max(worst, std::abs(int(pixels_[i]) - int(expected[i])));
    }
    EXPECT_LE(worst, row.tolerance);
    // The steps change the picture: the comparison is not of two blanks.
    EXPECT_GT(std::ranges::count_if(pixels_, [](std::uint8_t v) { return v > 0 && v < 255; }),
              kSize * kSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, SceneRendererTest,
                         ::testing::Values(OffscreenGl::Api::openGl33Core,
                                           OffscreenGl::Api::openGlEs30),
                         [](const auto& info) {
                           return info.param == OffscreenGl::Api::openGlEs30 ? "Es30" : "Gl33";
                         });

}  // namespace
}  // namespace tandrel
