/*
 * Builds the nodes that draw one clip effect around a picture. applyEffect brings the intensity
 * into 0 to 1 and picks by type among transforms, colour matrices, blur, cairo painters and shader
 * views; glitch, RGB split, film grain and VHS go through pixelEffect, which hands the shader view
 * both the picture to filter and a fallback. Times and sizes come from the effect and its context
 * and nothing is kept between frames, so the same moment gives the same nodes.
 */
#include "preview/preview_effects.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "preview/preview_compositor.h"
#include "preview/shader_views.h"
#include "render/effect_filters.h"
#include "timeline/clip_color_matrix.h"
#include "timeline/segment_settings.h"
#include "timeline/timed_clips.h"

namespace tandrel {

void ScanlinePainter::paint(cairo_t* cr, double width, double height) const {
  // Written so that NaN fails too; with a step of 0 the loop below would not end.
  if (!(spacing > 0)) return;
  // All bands go into one path filled once, so bands that overlap are not darkened twice. A height
  // of 10 with a spacing of 4 gives bands at 0, 4 and 8.
  for (double y = 0; y < height; y += spacing) cairo_rectangle(cr, 0, y, width, thickness);
  cairo_set_source_rgba(cr, 0, 0, 0, alpha);
  cairo_fill(cr);
}

bool ScanlinePainter::shouldRepaint(const ScanlinePainter& old) const {
  return spacing != old.spacing || thickness != old.thickness || alpha != old.alpha;
}

void FilmGrainPainter::paint(cairo_t* cr, double width, double height) const {
  const auto count = static_cast<long>(std::lround(width * height / 60 * density));
  // For each square x, y and colour are drawn in this order; another order changes the patterns.
  // Positions are fractions times the size, so they scale with the box.
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> coin(0, 1);
  for (long i = 0; i < count; ++i) {
    const double x = unit(random) * width;
    const double y = unit(random) * height;
    const double level = coin(random) == 1 ? 0 : 1;
    cairo_set_source_rgba(cr, level, level, level, 0.35);
    cairo_rectangle(cr, x, y, 1.5, 1.5);
    cairo_fill(cr);
  }
}

bool FilmGrainPainter::shouldRepaint(const FilmGrainPainter& old) const {
  return seed != old.seed || density != old.density;
}

namespace {

// NaN is caught first because std::clamp would pass it through.
double clampedIntensity(double k) { return std::isnan(k) ? 0 : std::clamp(k, 0.0, 1.0); }

SceneNodePtr overStack(SceneNodePtr below, SceneNodePtr above) {
  return sceneNode(StackNode{{std::move(below), std::move(above)}});
}

SceneNodePtr clippedTo(const CanvasRect& box, SceneNodePtr child) {
  return sceneNode(ClipNode{box, std::move(child)});
}

SceneNodePtr throughMatrix(const std::array<float, 20>& matrix, SceneNodePtr child) {
  return sceneNode(ColorMatrixNode{matrix, std::move(child)});
}

constexpr std::array<float, 20> kIdentityMatrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                                0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

// Default settings with the saturation q as a colour matrix.
SceneNodePtr withSaturation(double q, SceneNodePtr child) {
  SegmentSettings settings;
  settings.saturation = q;
  const ClipColorMatrix m = buildClipColorMatrix(settings);
  std::array<float, 20> matrix{};
  std::ranges::transform(m, matrix.begin(), [](double v) { return static_cast<float>(v); });
  return throughMatrix(matrix, std::move(child));
}

SceneNodePtr painterOver(SceneNodePtr picture, const CanvasRect& box,
                         std::function<void(cairo_t*, double, double)> paint) {
  return overStack(std::move(picture), sceneNode(PainterNode{box, std::move(paint)}));
}

ShaderViewScale shaderScale(const EffectContext& context) {
  return {context.canvas.width, static_cast<double>(context.outputWidth), context.devicePixelRatio};
}

}  // namespace

SceneNodePtr PreviewCompositor::shiftedChannelCopy(const SceneNodePtr& picture, int channel,
                                                   double dx) {
  std::array<float, 20> matrix{};
  // The matrix has rows of five, so channel c sits on the diagonal at c * 6: 0 for red, 12 for
  // blue. The other colours stay 0 and index 18 keeps the alpha.
  matrix[static_cast<size_t>(channel) * 5 + static_cast<size_t>(channel)] = 1;
  matrix[18] = 1;
  return sceneNode(TransformNode{SceneAffine::translation(dx, 0), throughMatrix(matrix, picture)});
}

SceneNodePtr PreviewCompositor::rgbSplit(const SceneNodePtr& picture, double shift,
                                         const EffectContext& context) {
  // From output to canvas pixels: a shift of 12 on a canvas 360 wide for an output 1080 wide is 4.
  const double dx = shift * context.scale();
  return sceneNode(StackNode{{
      picture,
      sceneNode(OpacityNode{0.5, shiftedChannelCopy(picture, 0, -dx)}),
      sceneNode(OpacityNode{0.5, shiftedChannelCopy(picture, 2, dx)}),
  }});
}

SceneNodePtr PreviewCompositor::grainOverlay(SceneNodePtr picture, double density,
                                             const EffectContext& context) {
  // Whole division holds one pattern for 33 ms: 990 to 1022 all give seed 30. The painter is
  // captured by value because it may run after this function has returned.
  const FilmGrainPainter grain{context.timeMs / 33, density};
  return painterOver(std::move(picture), context.box(),
                     [grain](cairo_t* cr, double w, double h) { grain.paint(cr, w, h); });
}

SceneNodePtr PreviewCompositor::pixelEffect(const EffectClip& effect, SceneNodePtr fallback,
                                            SceneNodePtr filtered, const EffectContext& context) {
  const EffectNoise noise =
      effectNoiseParams(effect.type, clampedIntensity(effect.intensity), context.outputWidth)
          .value_or(EffectNoise{});
  const double sh = noise.shift;
  // The outer two shifts are opposite and the middle one moves for a glitch alone. The frame
  // number counts 30 a second, 45 at 1500 ms. The filtered picture goes in before the fallback,
  // the reverse of this function's own parameters.
  return pixelFxShaderView(-sh, noise.glitch ? noise.shift / 2 : 0, sh, noise.strength,
                           noise.glitch, static_cast<int>(context.timeMs * 30 / 1000),
                           shaderScale(context), std::move(filtered), std::move(fallback));
}

double PreviewCompositor::zoomInScale(const EffectClip& effect, int64_t timeMs) {
  const double v = clampedIntensity(effect.intensity);
  // The lower limit of 1 keeps a zero duration from dividing by 0. At full intensity, 500 ms into
  // 2000 gives 0.25 and a scale of 1.075; before the clip it is 1, after its end the last scale
  // stays.
  const double gone = static_cast<double>(timeMs - effect.start) /
                      static_cast<double>(std::max<int64_t>(effect.duration, 1));
  return 1 + 0.3 * v * std::clamp(gone, 0.0, 1.0);
}

SceneNodePtr PreviewCompositor::applyEffect(const EffectClip& effect, SceneNodePtr x,
                                            const EffectContext& context) {
  const double v = clampedIntensity(effect.intensity);
  const double t = static_cast<double>(context.timeMs) / 1000;
  // t runs with the timeline and d from the clip's start, both in seconds, so a flash or pulse
  // begins with its clip while the shake depends on the timeline's time.
  const double d = t - static_cast<double>(effect.start) / 1000;
  const double s = context.scale();
  const CanvasRect box = context.box();
  const double w = box.width;
  const double h = box.height;
  const ShaderViewScale scale = shaderScale(context);
  switch (effect.type) {
    // The scale of 10/9 leaves 1/18 of the size spare on each side, the same as the largest move
    // at full intensity, so a picture filling the canvas shows no bare edge. On 1080 pixels both
    // are 60.
    case EffectType::shake:
      // Moved by fractions of the canvas, also over an overlay clip's box.
      return clippedTo(
          box,
          sceneNode(TransformNode{
              SceneAffine::translation(-context.canvas.width / 18 * v * std::sin(43 * t),
                                       -context.canvas.height / 18 * v * std::sin(31 * t + 1.3)),
              scaledAboutCentre(box, 10.0 / 9, 10.0 / 9, std::move(x))}));
    case EffectType::zoomPulse: {
      // abs makes two pulses a second, the first at its height of 1.12 for full intensity when d
      // is 0.25.
      const double k = 1 + 0.12 * v * std::abs(std::sin(2 * std::numbers::pi * d));
      return clippedTo(box, scaledAboutCentre(box, k, k, std::move(x)));
    }
    case EffectType::flash: {
      const double alpha = std::clamp(0.7 * v * std::max(0.0, 1 - d / 0.35), 0.0, 1.0);
      return overStack(std::move(x),
                       sceneNode(SolidNode{box, {1, 1, 1, static_cast<float>(alpha)}}));
    }
    case EffectType::blur:
      return sceneNode(BlurNode{(2 + 18 * v) * s, std::move(x)});
    case EffectType::glitch: {
      const double amount = 14 * v + 6;
      return pixelEffect(effect, grainOverlay(rgbSplit(x, amount, context), amount / 100, context),
                         x, context);
    }
    case EffectType::rgbSplit:
      return pixelEffect(effect, rgbSplit(x, 12 * v + 4, context), x, context);
    case EffectType::vignette: {
      const double darkest = 0.35 + 0.45 * v;
      return painterOver(std::move(x), box, [darkest](cairo_t* cr, double width, double height) {
        const double radius = 0.9 * std::min(width, height);
        cairo_pattern_t* pattern =
            cairo_pattern_create_radial(width / 2, height / 2, 0, width / 2, height / 2, radius);
        cairo_pattern_add_color_stop_rgba(pattern, 0, 0, 0, 0, 0);
        // Clear up to 55 % of the radius, then darker to its end; PAD carries the last darkness on
        // into the corners.
        cairo_pattern_add_color_stop_rgba(pattern, 0.55, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(pattern, 1, 0, 0, 0, darkest);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        // cairo_set_source holds a reference of its own, so this one is released here.
        cairo_pattern_destroy(pattern);
      });
    }
    case EffectType::filmGrain:
      return pixelEffect(effect, grainOverlay(x, (22 * v + 8) / 100, context), x, context);
    case EffectType::blackWhite:
      return withSaturation(1 - v, std::move(x));
    case EffectType::mirror:
      return scaledAboutCentre(box, -1, 1, std::move(x));
    case EffectType::sepia: {
      const std::array<double, 9> m = sepiaMatrix(v);
      std::array<float, 20> matrix{};
      for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 3; ++c) matrix[r * 5 + c] = static_cast<float>(m[r * 3 + c]);
      }
      matrix[18] = 1;
      return throughMatrix(matrix, std::move(x));
    }
    case EffectType::invert: {
      std::array<float, 20> matrix{};
      for (size_t r = 0; r < 3; ++r) {
        // Each colour c becomes (1 - 2v) * c + 255v: at v 1 that is 255 - c, at v 0.5 an even
        // 127.5 whatever the colour.
        matrix[r * 5 + r] = static_cast<float>(1 - 2 * v);
        matrix[r * 5 + 4] = static_cast<float>(255 * v);
      }
      matrix[18] = 1;
      return throughMatrix(matrix, std::move(x));
    }
    case EffectType::posterize:
      return effectFxShaderView(0, posterizeLevels(v), 0, scale, std::move(x));
    case EffectType::pixelate:
      return effectFxShaderView(1, pixelateBlockSize(v, context.outputWidth), 0, scale,
                                std::move(x));
    case EffectType::vhs: {
      SceneNodePtr y = withSaturation(1 - 0.35 * v, std::move(x));
      const Scanlines lines = scanlineParams(v, context.outputWidth);
      const ScanlinePainter painter{lines.spacing * s, lines.thickness * s, lines.alpha};
      return painterOver(pixelEffect(effect, y, y, context), box,
                         [painter](cairo_t* cr, double width, double height) {
                           painter.paint(cr, width, height);
                         });
    }
    case EffectType::strobe: {
      // Four cycles a second, bright in the first half of each: at full intensity, d 0.05 gives
      // phase 0.2 and adds about 142 of 255 to each colour.
      const double phase = d / 0.25 - std::floor(d / 0.25);
      const auto b = static_cast<float>(29.682 * 8 * v * std::max(0.0, 1 - 2 * phase));
      std::array<float, 20> matrix = kIdentityMatrix;
      matrix[4] = matrix[9] = matrix[14] = b;
      return throughMatrix(matrix, std::move(x));
    }
    case EffectType::zoomIn: {
      const double k = zoomInScale(effect, context.timeMs);
      return clippedTo(box, scaledAboutCentre(box, k, k, std::move(x)));
    }
    case EffectType::fisheye:
      return effectFxShaderView(2, 0.45 * v + 0.25, 0.2 * v + 0.05, scale, std::move(x));
    case EffectType::sketch:
      return effectFxShaderView(3, 4 * v + 2, 0, scale, x, withSaturation(0, x));
    case EffectType::letterbox: {
      const double bar = (0.08 * v + 0.06) * h;
      return sceneNode(StackNode{{std::move(x), sceneNode(SolidNode{{0, 0, w, bar}, {0, 0, 0, 1}}),
                                  sceneNode(SolidNode{{0, h - bar, w, bar}, {0, 0, 0, 1}})}});
    }
  }
  // Reached only by a value outside the cases above; the picture goes back unchanged.
  return x;
}

}  // namespace tandrel
