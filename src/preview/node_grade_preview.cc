/*
 * Draws a grade graph over a picture by wrapping its scene node in layers, the first planned pass
 * innermost. build() colours through lookup images and hands passes that are not per pixel to
 * effectLayer(). A layer whose image or effect program is not ready is left out, so the picture
 * can be shown before its grade is complete. GradePreviews keeps one state per key, which build()
 * only reads.
 */
#include "preview/node_grade_preview.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "color/color_math.h"
#include "color/grade_pass.h"
#include "color/node_mask.h"
#include "preview/shader_views.h"

namespace tandrel {

namespace {

float f(double value) { return static_cast<float>(value); }

SceneNodePtr filterPass(const char* asset, std::vector<float> floats, SceneNodePtr child) {
  return sceneNode(ShaderPassNode{
      asset, std::move(floats), {}, std::move(child), nullptr, ShaderPool::gradePreviews});
}

void append(std::vector<float>& floats, const std::array<float, 9>& block) {
  floats.insert(floats.end(), block.begin(), block.end());
}

constexpr const char* kLut = "shaders/lut.frag";
constexpr const char* kNode = "shaders/grade_node.frag";
constexpr const char* kMatte = "shaders/grade_matte.frag";
constexpr const char* kThreshold = "shaders/grade_threshold.frag";
constexpr const char* kGrain = "shaders/grade_grain.frag";
constexpr const char* kDenoise = "shaders/grade_denoise.frag";
constexpr const char* kSharpen = "shaders/sharpen.frag";

}  // namespace

// Packs nine floats by position: on, shape, feather, inverted, x, y, half width, half height,
// angle in radians. A w of 0.4 is sent as 0.2 and 90 degrees as about 1.571. Without a window the
// first float is 0 and the rest still fill their places, so later uniforms do not shift.
std::array<float, 9> windowUniforms(const std::optional<PowerWindow>& window) {
  if (!window) return {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0};
  const auto shape = [](MaskShape s) {
    switch (s) {
      case MaskShape::rect:
        return 0.0f;
      case MaskShape::ellipse:
        return 1.0f;
      case MaskShape::line:
        return 2.0f;
    }
    return 0.0f;
  };
  return {1,
          shape(window->shape),
          f(window->feather),
          window->inverted ? 1.0f : 0.0f,
          f(window->x),
          f(window->y),
          f(window->w / 2),
          f(window->h / 2),
          f(window->angle * std::numbers::pi / 180)};
}

// Nine floats like windowUniforms, but inverted comes last. With no qualifier the first is 0 and
// the ranges are full: hue width 360, saturation and luminance 0 to 1.
std::array<float, 9> qualifierUniforms(const std::optional<ColorQualifier>& q) {
  if (!q) return {0, 0, 360, 0, 0, 1, 0, 1, 0};
  return {1,
          f(q->hue),
          f(q->hueWidth),
          f(q->softness),
          f(q->satLow),
          f(q->satHigh),
          f(q->lumLow),
          f(q->lumHigh),
          q->inverted ? 1.0f : 0.0f};
}

SceneNodePtr NodeGradePreview::build(const GradePreviewState& state, CanvasSize box,
                                     double devicePixelRatio) const {
  // Images are looked up by pass position, so passes and images must belong to the same graph; the
  // state's own graph therefore goes before the member.
  const GradeGraph& shown = state.shownGraph ? *state.shownGraph : graph;
  const std::vector<GradePass> passes = shown.planPasses();
  if (passes.empty()) return child;
  // An unbounded or zero height counts as 1, keeping the scale and blur radii finite.
  const double height = std::isfinite(box.height) && box.height > 0 ? box.height : 1;
  // Screen pixels per output pixel: ratio 2 and a box 270 high against an output height of 1080
  // give 0.5.
  const double scale = devicePixelRatio * height / std::max(outputHeight, 1);
  SceneNodePtr result = child;
  for (size_t j = 0; j < passes.size(); ++j) {
    const auto image = state.lutImages.find(passKey("p", j));
    if (std::holds_alternative<LutPass>(passes[j])) {
      if (image == state.lutImages.end()) continue;
      result = shaderView(kLut, {f(image->second.size)}, {image->second.image}, std::move(result));
      continue;
    }
    const GradeNode& node = std::get<NodePass>(passes[j]).node;
    if (!isPerPixel(node.op)) {
      result = effectLayer(j, node, std::move(result), height, scale, state);
      continue;
    }
    if (image == state.lutImages.end()) continue;
    // The node shader gets 21 floats in this order: these two, nine for the window, nine for the
    // qualifier and one for the highlight.
    std::vector<float> floats{f(image->second.size), 1};
    std::optional<PowerWindow> window;
    std::optional<ColorQualifier> qualifier;
    if (node.mask) {
      window = windowAt(*node.mask, time);
      qualifier = node.mask->qualifier;
    }
    append(floats, windowUniforms(window));
    append(floats, qualifierUniforms(qualifier));
    floats.push_back(highlightedNodeId && *highlightedNodeId == node.id ? 1.0f : 0.0f);
    result = shaderView(kNode, std::move(floats), {image->second.image}, std::move(result));
  }
  // The pointers are equal when no pass added a layer, and then no area node is needed.
  if (result == child) return child;
  // Windows are fractions of the picture: the passes see the box alone.
  return sceneNode(AreaNode{{0, 0, box.width, box.height}, std::move(result)});
}

SceneNodePtr NodeGradePreview::effectLayer(size_t /*j*/, const GradeNode& node,
                                           SceneNodePtr backdrop, double height, double scale,
                                           const GradePreviewState& state) const {
  const auto ready = [&state](const char* asset) { return state.programs.contains(asset); };
  // Radii are fractions of the picture height: 0.02 at 540 gives 10.8. The floor of 0.1 keeps a
  // zero radius from reaching the blur.
  const auto sigma = [height](double radius) { return std::max(radius * height, 0.1); };
  SceneNodePtr effect;
  BlendMode mode = BlendMode::srcOver;
  if (const auto* denoise = std::get_if<DenoiseEffect>(&node.op)) {
    if (ready(kDenoise)) effect = filterPass(kDenoise, {f(denoise->strength), f(scale)}, backdrop);
  } else if (const auto* sharpen = std::get_if<SharpenEffect>(&node.op)) {
    if (ready(kSharpen)) effect = filterPass(kSharpen, {f(sharpen->strength), f(scale)}, backdrop);
  } else if (const auto* blur = std::get_if<BlurEffect>(&node.op)) {
    effect = sceneNode(BlurNode{sigma(blur->radius), backdrop});
  } else if (const auto* grain = std::get_if<GrainEffect>(&node.op)) {
    if (ready(kGrain)) {
      // Strength 0.5 is sent as 30; a size of 6 is held to 4 and, at scale 0.5, sent as 2.
      effect = filterPass(kGrain,
                          {f(clamp01(grain->strength) * 60),
                           f(std::clamp(grain->size, 1.0, 4.0) * scale), f(frame)},
                          backdrop);
    }
  } else if (const auto* halation = std::get_if<HalationEffect>(&node.op)) {
    if (ready(kThreshold)) {
      // The hue is wrapped first, so -30 counts as 330; full saturation at half lightness gives
      // the pure colour, red for 0.
      const Rgb tint = hslToRgb({positiveMod(halation->hue, 360), 1, 0.5});
      effect =
          sceneNode(BlurNode{sigma(halation->radius),
                             filterPass(kThreshold,
                                        {f(halation->threshold), f(clamp01(halation->strength)),
                                         f(tint.r), f(tint.g), f(tint.b), 1},
                                        backdrop)});
      mode = BlendMode::screen;
    }
  } else if (const auto* glow = std::get_if<GlowEffect>(&node.op)) {
    if (ready(kThreshold)) {
      effect = sceneNode(BlurNode{
          sigma(glow->radius),
          filterPass(kThreshold, {f(glow->threshold), f(clamp01(glow->strength)), 1, 1, 1, 0},
                     backdrop)});
      mode = BlendMode::screen;
    }
  }
  if (!effect) return backdrop;
  const std::optional<PowerWindow> window = node.mask ? windowAt(*node.mask, time) : std::nullopt;
  bool matted = false;
  if ((window || node.opacity < 1) && ready(kMatte)) {
    std::vector<float> floats{f(node.opacity)};
    append(floats, windowUniforms(window));
    effect = filterPass(kMatte, std::move(floats), std::move(effect));
    matted = true;
  }
  if (mode == BlendMode::srcOver) {
    // An effect over the whole picture replaces it; faded, it lies over it.
    if (!matted) return effect;
    return sceneNode(StackNode{{std::move(backdrop), std::move(effect)}});
  }
  // Screen blending only lightens, so the blurred highlights need the backdrop beneath them; the
  // same node is also the source they were filtered from.
  return sceneNode(StackNode{{backdrop, sceneNode(BlendBox{mode, std::move(effect)})}});
}

GradePreviews::GradePreviews(ShaderProgramLoader* loader, std::function<void()> redraw,
                             GradeLutLoadRunner runner)
    : loader_(loader), redraw_(std::move(redraw)), runner_(std::move(runner)) {}

GradePreviews::~GradePreviews() = default;

// The first call for a key starts its loads; later calls start them again only when the graph's
// JSON text differs from the state's signature, reusing the same state object. The returned
// reference holds until retain() drops the key.
const GradePreviewState& GradePreviews::stateFor(const std::string& key, const GradeGraph& graph) {
  auto& slot = states_[key];
  if (!slot) {
    slot = std::make_shared<GradePreviewState>();
    const auto state = slot;
    requestGradePreviewShaders(state, loader_, redraw_, graph);
    loadGradeLutImages(state, graph, redraw_, runner_);
  } else if (gradeGraphJsonText(graph) != slot->signature) {
    requestGradePreviewShaders(slot, loader_, redraw_, graph);
    loadGradeLutImages(slot, graph, redraw_, runner_);
  }
  return *slot;
}

// Keys not named lose their state, and an empty set drops them all; a dropped key loads afresh at
// its next stateFor().
void GradePreviews::retain(const std::set<std::string>& keys) {
  std::erase_if(states_, [&keys](const auto& entry) { return !keys.contains(entry.first); });
}

}  // namespace tandrel
