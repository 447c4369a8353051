/*
 * Checks the preview's effects at three levels. First applyEffect() wraps a picture node in effect
 * nodes, and their kinds and numbers are read straight from the scene graph without drawing. Then
 * the scanline and grain painters draw on small cairo surfaces whose bytes are compared. Last, the
 * same clip goes through applyEffect() and the GL renderer on one side and through its FFmpeg
 * filter on the other, and the two pictures must agree within a tolerance.
 */
#include "preview/preview_effects.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <optional>

#include "ffmpeg_frames.h"
#include "preview/preview_compositor.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/scene_renderer.h"
#include "render/effect_filters.h"
#include "support/test_support.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

// A 360 × 640 canvas for a 1080-wide output: s = 1/3.
const EffectContext kContext{.timeMs = 10'000, .canvas = {360, 640}, .outputWidth = 1080};
const SceneNodePtr kPicture = sceneNode(SolidNode{{0, 0, 360, 640}, {0.5f, 0.5f, 0.5f, 1}});

// The default start equals kContext.timeMs, so the effect is at its first instant. An earlier
// start moves the context further into it: 9650 means 350 ms have passed.
EffectClip effectOf(EffectType type, double intensity, int64_t start = 10'000) {
  return {.id = "e",
          .trackId = "fx",
          .type = type,
          .start = start,
          .duration = 2000,
          .intensity = intensity};
}

SceneNodePtr applied(EffectType type, double intensity, int64_t start = 10'000) {
  return PreviewCompositor::applyEffect(effectOf(type, intensity, start), kPicture, kContext);
}

// std::get throws when the node holds another kind, so each use also checks the node's type. The
// reference points into the node, which the caller has to keep alive.
template <typename T>
const T& as(const SceneNodePtr& node) {
  return std::get<T>(node->value);
}

// The colour drawn over the picture by an overlay effect.
SceneColor overlayColour(const SceneNodePtr& node) {
  // Child 0 is the picture and child 1 the colour over it; at() throws if the overlay is absent.
  return as<SolidNode>(as<StackNode>(node).children.at(1)).color;
}

TEST(PreviewEffectsTest, NodeKindsAndNumbers) {
  EXPECT_FLOAT_EQ(overlayColour(applied(EffectType::flash, 0.5)).a, 0.35f) << "0.7 v at the start";
  EXPECT_NEAR(overlayColour(applied(EffectType::flash, 0.5, 9650)).a, 0, 1e-6) << "0.35 s later";
  // The flash fades linearly over 350 ms, so after 100 ms at full intensity the alpha is 0.7 * (1
  // - 100 / 350) = 0.5.
  EXPECT_FLOAT_EQ(overlayColour(applied(EffectType::flash, 1, 9900)).a, 0.5f);

  // The matrix is copied because the node is a temporary. It has four rows of five values, so
  // indices 4, 9, 14 and 19 are the offsets added to red, green, blue and alpha.
  const std::array<float, 20> strobe =
      as<ColorMatrixNode>(applied(EffectType::strobe, 1, 9950)).matrix;
  EXPECT_NEAR(strobe[4], 142.47, 0.01);
  EXPECT_EQ(strobe[4], strobe[9]);
  EXPECT_EQ(strobe[4], strobe[14]);
  EXPECT_EQ(strobe[19], 0);

  // The sigma runs from 2 to 20 output pixels and is scaled by s = 1/3, so intensity 0 still blurs
  // a little.
  EXPECT_NEAR(as<BlurNode>(applied(EffectType::blur, 0)).sigma, 2.0 / 3, 1e-9);
  EXPECT_NEAR(as<BlurNode>(applied(EffectType::blur, 1)).sigma, 20.0 / 3, 1e-9);

  const std::array<float, 20> identity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  // Each colour becomes 255 - c, so 200 turns into 55, while the last row leaves alpha alone.
  const std::array<float, 20> inverse{-1, 0, 0,  0, 255, 0, -1, 0, 0, 255,
                                      0,  0, -1, 0, 255, 0, 0,  0, 1, 0};
  EXPECT_EQ(as<ColorMatrixNode>(applied(EffectType::invert, 0)).matrix, identity);
  EXPECT_EQ(as<ColorMatrixNode>(applied(EffectType::invert, 1)).matrix, inverse);
  // Intensities outside 0..1 act as their limits.
  EXPECT_EQ(as<ColorMatrixNode>(applied(EffectType::invert, -3)).matrix, identity);
  EXPECT_EQ(as<ColorMatrixNode>(applied(EffectType::invert, 7)).matrix, inverse);

  // The node gets a name because bars refers into it.
  const SceneNodePtr letterbox = applied(EffectType::letterbox, 1);
  const auto& bars = as<StackNode>(letterbox).children;
  ASSERT_EQ(bars.size(), 3U);
  // Each bar is 0.14 * 640 = 89.6 high, so the lower one starts at 550.4.
  EXPECT_EQ(as<SolidNode>(bars[1]).rect, (CanvasRect{0, 0, 360, 0.14 * 640}));
  EXPECT_EQ(as<SolidNode>(bars[2]).rect, (CanvasRect{0, 640 - 0.14 * 640, 360, 0.14 * 640}));

  // The glitch shader gets -sh, sh / 2, sh, the noise and the frame index.
  const SceneNodePtr glitchNode = applied(EffectType::glitch, 1);
  const auto& glitch = as<ShaderPassNode>(glitchNode);
  const EffectNoise noise = *effectNoiseParams(EffectType::glitch, 1, 1080);
  // An odd shift loses its half: 15 gives 7.
  const int halfShift = noise.shift / 2;  // whole output pixels
  EXPECT_EQ(glitch.asset, "shaders/pixel_fx.frag");
  // The last value counts 30 frames a second from time zero, not from the effect's start: 10 s
  // give 300 although the effect has only just begun.
  EXPECT_EQ(glitch.floats,
            (std::vector<float>{static_cast<float>(-noise.shift), static_cast<float>(halfShift),
                                static_cast<float>(noise.shift), 1.0f / 3,
                                static_cast<float>(noise.strength), 1, 300}));
  ASSERT_TRUE(glitch.fallback) << "the split-and-grain picture while no shader runs";
  // The fallback must be a picture of its own, not the unchanged input.
  EXPECT_NE(glitch.fallback, glitch.child);

  const SceneNodePtr pixelateNode = applied(EffectType::pixelate, 0.5);
  const auto& pixelate = as<ShaderPassNode>(pixelateNode);
  EXPECT_EQ(pixelate.floats[0], 1);
  EXPECT_EQ(pixelate.floats[1], static_cast<float>(pixelateBlockSize(0.5, 1080)));
  EXPECT_EQ(as<ShaderPassNode>(applied(EffectType::posterize, 1)).floats[1], 3);
  EXPECT_TRUE(as<ShaderPassNode>(applied(EffectType::sketch, 1)).fallback) << "grey";

  // The scale grows to 1.3 over the clip's 2000 ms: halfway it is 1 + 0.3 * 0.5 = 1.15, and past
  // the end it stays at 1.3.
  EXPECT_DOUBLE_EQ(PreviewCompositor::zoomInScale(effectOf(EffectType::zoomIn, 1), 11'000), 1.15);
  EXPECT_DOUBLE_EQ(PreviewCompositor::zoomInScale(effectOf(EffectType::zoomIn, 1), 20'000), 1.3);
}

// Runs a painter on a new 40 × 40 surface, which cairo starts fully transparent, and returns a
// copy of its bytes. The copy is made before the surface is destroyed, since the surface owns the
// data.
std::vector<std::uint8_t> painted(const std::function<void(cairo_t*)>& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  cairo_t* cr = cairo_create(surface);
  paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const auto* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint8_t> bytes(
      data, data + std::ptrdiff_t{40} * cairo_image_surface_get_stride(surface));
  cairo_surface_destroy(surface);
  return bytes;
}

TEST(PreviewEffectsTest, Painters) {
  const auto blank = painted([](cairo_t*) {});
  EXPECT_EQ(painted([](cairo_t* cr) {
              ScanlinePainter{0, 2, 1}.paint(cr, 40, 40);
            }),
            blank)
      << "spacing 0 draws nothing";
  const auto lines = painted([](cairo_t* cr) { ScanlinePainter{4, 1, 1}.paint(cr, 40, 40); });
  const auto alphaAt = [&](int x, int y) {
    // A row is 40 * 4 = 160 bytes, and on a little-endian machine the alpha is the fourth byte of
    // an ARGB32 pixel.
    return lines[static_cast<size_t>(y) * 160 + static_cast<size_t>(x) * 4 + 3];
  };
  EXPECT_EQ(alphaAt(5, 0), 255);
  EXPECT_EQ(alphaAt(5, 1), 0);
  // With lines four rows apart, row 36 = 9 * 4 holds the last one.
  EXPECT_EQ(alphaAt(5, 36), 255);

  const auto grain = [](int64_t seed) {
    return painted([seed](cairo_t* cr) { FilmGrainPainter{seed, 0.5}.paint(cr, 40, 40); });
  };
  // The grain depends on its seed alone, so a repaint of the same frame does not flicker.
  EXPECT_EQ(grain(7), grain(7));
  EXPECT_NE(grain(7), grain(8));
  EXPECT_NE(grain(7), blank);

  // The extra parentheses stop the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_FALSE((ScanlinePainter{4, 1, 0.5}.shouldRepaint({4, 1, 0.5})));
  EXPECT_TRUE((ScanlinePainter{4, 1, 0.5}.shouldRepaint({4, 2, 0.5})));
  EXPECT_FALSE((FilmGrainPainter{3, 0.1}.shouldRepaint({3, 0.1})));
  EXPECT_TRUE((FilmGrainPainter{3, 0.1}.shouldRepaint({4, 0.1})));
  EXPECT_TRUE((FilmGrainPainter{3, 0.1}.shouldRepaint({3, 0.2})));
}

// The preview's colour effects against the render's FFmpeg filters for the
// same clip, on one testsrc2 frame (mean and largest difference per channel
// value, 0..255).
TEST(PreviewEffectsTest, ColourEffectsMatchTheRender) {
  // Canvas, framebuffer and output width share this size, so nothing is scaled between the two
  // pictures.
  constexpr int kSize = 40;
  std::optional<OffscreenGl> gl;
  try {
    gl.emplace(kSize, kSize);
  } catch (const std::exception& error) {
    GTEST_SKIP() << error.what();
  }
  // Declared after gl, so it is destroyed while the GL context still exists.
  SceneRenderer renderer;
  testing::TempDir dir;
  const auto sourceFile = dir.path() / "source.rgba";
  const auto image = testing::testsrcFrame(sourceFile, kSize);
  const auto source = sceneNode(ImageNode{image, {0, 0, kSize, kSize}, true});
  const EffectContext context{.timeMs = 0, .canvas = {kSize, kSize}, .outputWidth = kSize};
  // The two limits catch different errors: a difference of 1 in every byte passes a largest
  // difference of 1 but fails a mean of 0.25.
  struct Row {
    EffectType type;
    double intensity;
    double meanTolerance;
    int maxTolerance;
  } rows[] = {
      {EffectType::invert, 0.3, 0.25, 1},
      {EffectType::sepia, 0.6, 0.25, 1},
      {EffectType::blackWhite, 0.7, 0.5, 2},
      {EffectType::letterbox, 0.5, 0.05, 1},
  };
  int index = 0;
  for (const auto& row : rows) {
    const EffectClip clip = effectOf(row.type, row.intensity, 0);
    const std::string filter = *effectFilter(clip, true, kSize);
    SCOPED_TRACE(filter);
    const auto expected = testing::ffmpegFiltered(
        sourceFile, kSize, filter, dir.path() / ("expected" + std::to_string(index++) + ".rgba"));
    renderer.draw(PreviewCompositor::applyEffect(clip, source, context), gl->framebuffer(), kSize,
                  kSize, 1);
    const auto pixels = gl->readPixels();
    // The loop reads both buffers with one index, so unequal sizes have to stop the test here.
    ASSERT_EQ(expected.size(), pixels.size());
    double total = 0;
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const int difference = std::abs(int(pixels[i]) - int(expected[i]));
      total += difference;
      worst = std::max(worst, difference);
    }
    const double mean = total / static_cast<double>(pixels.size());
    EXPECT_LE(mean, row.meanTolerance) << "worst " << worst;
    EXPECT_LE(worst, row.maxTolerance) << "mean " << mean;
  }
}

}  // namespace
}  // namespace tandrel
