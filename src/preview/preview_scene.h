#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "preview/canvas_item_frame.h"
#include "preview/shader_pool.h"

// cairo's context type, declared to keep cairo out of this header.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
typedef struct _cairo cairo_t;

namespace tandrel {

class VideoOutput;

// What the preview draws: an immutable tree of values, rebuilt whole on every
// change and drawn by the OpenGL renderer of the canvas area. Nothing in it
// takes pointer input. Coordinates are logical canvas pixels (the renderer
// multiplies by the device pixel ratio); y grows downwards.

// Straight (not premultiplied) colour, 0..1.
struct SceneColor {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  bool operator==(const SceneColor&) const = default;
};

// A 32-bit ARGB value (as the composition stores colours) as a colour.
SceneColor sceneColorOfArgb(int64_t argb);

// An affine map: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct SceneAffine {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  static SceneAffine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static SceneAffine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Clockwise on screen (y down), about the origin.
  static SceneAffine rotation(double degrees);
  // Scaling by (sx, sy) about the point (x, y).
  static SceneAffine scalingAbout(double x, double y, double sx, double sy) {
    return {sx, 0, 0, sy, x - sx * x, y - sy * y};
  }
  // this ∘ inner: inner is applied first.
  SceneAffine operator*(const SceneAffine& inner) const;
  // The largest factor by which the map stretches a length.
  double maxScale() const;
};

// The painting blend modes, with the W3C compositing formulas.
enum class BlendMode {
  srcOver,
  screen,
  multiply,
  overlay,
  darken,
  lighten,
  plus,
  softLight,
  hardLight,
  difference,
  colorDodge,
  colorBurn,
};

enum class VideoFit { fill, contain, cover };

// Premultiplied RGBA8 pixels, rows top first without padding.
struct ScenePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct SceneNode;
using SceneNodePtr = std::shared_ptr<const SceneNode>;

struct StackNode {
  std::vector<SceneNodePtr> children;  // back to front
};
struct ClipNode {
  CanvasRect rect;
  SceneNodePtr child;
};
struct TransformNode {
  SceneAffine transform;
  SceneNodePtr child;
};
struct OpacityNode {
  double opacity = 1;
  SceneNodePtr child;
};
// Rows of (r, g, b, a, offset) over straight colour in 0..255: the offsets
// are in 0..255 like the toolkit's colour-matrix filter.
struct ColorMatrixNode {
  std::array<float, 20> matrix{};
  SceneNodePtr child;
};
struct BlurNode {
  double sigma = 0;  // logical pixels
  SceneNodePtr child;
  bool horizontalOnly = false;
};
// Paints its child through a blend mode over what lies beneath it.
struct BlendBox {
  BlendMode mode = BlendMode::srcOver;
  SceneNodePtr child;
};
// A fragment shader asset run as an image filter over its child.
struct ShaderPassNode {
  std::string asset;
  std::vector<float> floats;
  std::vector<std::shared_ptr<const ScenePixels>> samplers;
  SceneNodePtr child;
  SceneNodePtr fallback;  // shown while no program runs; none: the child
  ShaderPool pool = ShaderPool::views;
};
struct VideoNode {
  VideoOutput* output = nullptr;  // outlives the scene
  CanvasRect box;
  VideoFit fit = VideoFit::contain;
  bool fillBlack = false;   // black over the parts of the box the video leaves
  bool lowQuality = false;  // nearest sampling (blurred copies, thumbnails)
};
struct ImageNode {
  std::shared_ptr<const ScenePixels> pixels;
  CanvasRect box;
  bool lowQuality = false;
};
struct SolidNode {
  CanvasRect rect;
  SceneColor color;
};
// Draws its child into a layer of its own that covers `area` (node
// coordinates) at the scale the node is drawn at, then draws that layer into
// the area: what lies outside is cut off, and filters inside that work on
// their whole layer (shader passes, blurs) see the area alone, so a shader's
// size and fractions are the area's.
struct AreaNode {
  CanvasRect area;
  SceneNodePtr child;
};
enum class GradientKind { linear, radial, sweep };
// Multiplies its child's alpha by a gradient of evenly spaced stops: alpha j
// of n + 1 sits at t = j / n, with linear steps between neighbouring stops
// and the end values held beyond. linear: t runs along `from` to `to`;
// radial: the distance from `from` over `radius`; sweep: the angle about
// `from`, clockwise on screen from the +x direction, over one full turn.
// Points are in the node's own coordinates. At most kMaxGradientStops.
struct GradientMaskNode {
  GradientKind kind = GradientKind::linear;
  CanvasPoint from;
  CanvasPoint to{0, 1};
  double radius = 0;
  std::vector<float> alphas{1, 0};
  SceneNodePtr child;
};
inline constexpr int kMaxGradientStops = 364;
// Cairo drawing into box, called with the box's size in device pixels and
// the device pixel ratio; the context's origin is the box's top left.
struct PainterNode {
  CanvasRect box;
  std::function<void(cairo_t*, double width, double height)> paint;
};

struct SceneNode {
  std::variant<StackNode, ClipNode, TransformNode, OpacityNode, ColorMatrixNode, BlurNode, BlendBox,
               ShaderPassNode, VideoNode, ImageNode, SolidNode, GradientMaskNode, PainterNode,
               AreaNode>
      value;
};

template <typename T>
SceneNodePtr sceneNode(T value) {
  return std::make_shared<const SceneNode>(SceneNode{std::move(value)});
}

// child scaled by (sx, sy) about the centre of box.
inline SceneNodePtr scaledAboutCentre(const CanvasRect& box, double sx, double sy,
                                      SceneNodePtr child) {
  const CanvasPoint c = box.centre();
  return sceneNode(TransformNode{SceneAffine::scalingAbout(c.x, c.y, sx, sy), std::move(child)});
}

// Where a video of the given display size is drawn in box, and which part of
// the picture (fractions 0..1) shows there.
struct VideoPlacement {
  CanvasRect target;
  CanvasRect source{0, 0, 1, 1};
};
VideoPlacement placeVideo(VideoFit fit, const CanvasRect& box, int videoWidth, int videoHeight);

// The texture size for a video drawn at most boxWidth × boxHeight device
// pixels: the video's aspect, large enough for the box under the fit, capped
// at the video's own size (at least 1 × 1).
struct TextureSize {
  int width = 0;
  int height = 0;
  bool operator==(const TextureSize&) const = default;
};
TextureSize videoTextureSize(VideoFit fit, double boxWidth, double boxHeight, int videoWidth,
                             int videoHeight);

// Every video node of the scene with the largest box it is drawn at, in
// device pixels after the transforms above it (scale only).
struct SceneVideoUse {
  VideoOutput* output = nullptr;
  VideoFit fit = VideoFit::contain;
  double width = 0;
  double height = 0;
};
std::vector<SceneVideoUse> sceneVideoUses(const SceneNodePtr& root, double devicePixelRatio);

}  // namespace tandrel
