/*
 * Draws a scene tree into an OpenGL framebuffer. draw puts the context into a known state, then
 * drawNode walks the tree, handing down a transform in logical units and a target with its size
 * and optional cut. Pictures and colours go straight to the target as quads; nodes that filter,
 * mask or mix first draw their child into a pooled offscreen layer, which a fragment program then
 * composites onto the target. A shared list of framebuffers not yet cleared lets a first drawing
 * that covers its target replace the clear. Image textures and layers outlive a draw that used
 * them and are freed after one that did not. The same GL context must be current for every call,
 * the destructor included.
 */
#include "preview/ui/scene_renderer.h"

#include <cairo.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "preview/shader_views.h"
#include "preview/ui/color_matrix_chain.h"
#include "preview/ui/gl_program.h"
#include "preview/ui/shader_program_cache.h"
#include "preview/video_output.h"

namespace tandrel {

// A quad from a corner and two edge vectors in clip space, with texture
// coordinates over the source rectangle (rows top first).
constexpr const char* kQuadVertex = R"(
uniform vec2 uCorner;
uniform vec2 uAxisX;
uniform vec2 uAxisY;
uniform vec4 uSource;
out vec2 vUv;
void main() {
  vec2 st = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vUv = uSource.xy + st * uSource.zw;
  gl_Position = vec4(uCorner + st.x * uAxisX + st.y * uAxisY, 0.0, 1.0);
}
)";

// The texture holds premultiplied colour, so fading scales all four channels. Scaling alpha alone
// would leave the colour too bright under the blend function used here.
constexpr const char* kTexturedFragment = R"(
uniform sampler2D uTexture;
uniform float uOpacity;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * uOpacity; }
)";

// uColor arrives premultiplied; drawSolid does the multiplication.
constexpr const char* kSolidFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Filters over a layer read it at the fragment's own position.
constexpr const char* kFilterPrelude = R"(
uniform sampler2D uLayer;
uniform vec2 uLayerScale;
out vec4 fragColor;
vec4 layerAt(vec2 offset) { return texture(uLayer, (gl_FragCoord.xy + offset) * uLayerScale); }
)";

constexpr const char* kLayerCopy = R"(
uniform float uOpacity;
void main() { fragColor = layerAt(vec2(0.0)) * uOpacity; }
)";

// After colorMatrixChainSource.
constexpr const char* kColorMatrices = R"(
void main() { fragColor = throughMatrices(layerAt(vec2(0.0))); }
)";

// Stops are packed four to a vec4; uLocal maps top-left device pixels to
// the node's own coordinates (columns x, y, then the offset).
constexpr const char* kGradientMask = R"(
uniform vec4 uStops[91];
uniform int uCount;
uniform int uKind;
uniform vec2 uFrom;
uniform vec2 uTo;
uniform float uRadius;
uniform mat3x2 uLocal;
uniform float uHeight;
float stopAt(int i) { return uStops[i / 4][i % 4]; }
void main() {
  vec2 p = uLocal * vec3(gl_FragCoord.x, uHeight - gl_FragCoord.y, 1.0);
  float t = 0.0;
  if (uKind == 0) {
    vec2 d = uTo - uFrom;
    float len2 = dot(d, d);
    t = len2 > 0.0 ? dot(p - uFrom, d) / len2 : 0.0;
  } else if (uKind == 1) {
    t = uRadius > 0.0 ? length(p - uFrom) / uRadius : 1.0;
  } else {
    vec2 d = p - uFrom;
    float angle = atan(d.y, d.x);
    if (angle < 0.0) angle += 6.28318530718;
    t = angle / 6.28318530718;
  }
  float s = clamp(t, 0.0, 1.0) * float(uCount - 1);
  int i = min(int(floor(s)), uCount - 1);
  float alpha = mix(stopAt(i), stopAt(min(i + 1, uCount - 1)), s - float(i));
  fragColor = layerAt(vec2(0.0)) * alpha;
}
)";

// The W3C compositing formulas; colours are straight inside B().
constexpr const char* kBlend = R"(
uniform sampler2D uBackdrop;
uniform int uMode;
vec3 multiply(vec3 b, vec3 s) { return b * s; }
vec3 screen(vec3 b, vec3 s) { return b + s - b * s; }
vec3 hardLight(vec3 b, vec3 s) {
  return mix(multiply(b, 2.0 * s), screen(b, 2.0 * s - 1.0), vec3(greaterThan(s, vec3(0.5))));
}
float dodge(float b, float s) { return b <= 0.0 ? 0.0 : (s >= 1.0 ? 1.0 : min(1.0, b / (1.0 - s))); }
float burn(float b, float s) { return b >= 1.0 ? 1.0 : (s <= 0.0 ? 0.0 : 1.0 - min(1.0, (1.0 - b) / s)); }
float softLight(float b, float s) {
  if (s <= 0.5) return b - (1.0 - 2.0 * s) * b * (1.0 - b);
  float d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : sqrt(b);
  return b + (2.0 * s - 1.0) * (d - b);
}
vec3 mixed(vec3 b, vec3 s) {
  if (uMode == 1) return screen(b, s);
  if (uMode == 2) return multiply(b, s);
  if (uMode == 3) return hardLight(s, b);
  if (uMode == 4) return min(b, s);
  if (uMode == 5) return max(b, s);
  if (uMode == 7) return vec3(softLight(b.r, s.r), softLight(b.g, s.g), softLight(b.b, s.b));
  if (uMode == 8) return hardLight(b, s);
  if (uMode == 9) return abs(b - s);
  if (uMode == 10) return vec3(dodge(b.r, s.r), dodge(b.g, s.g), dodge(b.b, s.b));
  if (uMode == 11) return vec3(burn(b.r, s.r), burn(b.g, s.g), burn(b.b, s.b));
  return s;
}
void main() {
  vec4 src = layerAt(vec2(0.0));
  vec4 dst = texelFetch(uBackdrop, ivec2(gl_FragCoord.xy), 0);
  if (uMode == 6) {
    fragColor = min(src + dst, vec4(1.0));
    return;
  }
  vec3 cs = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
  vec3 cb = dst.a > 0.0 ? dst.rgb / dst.a : vec3(0.0);
  vec3 co = (1.0 - dst.a) * src.rgb + (1.0 - src.a) * dst.rgb + src.a * dst.a * mixed(cb, cs);
  fragColor = vec4(co, src.a + dst.a - src.a * dst.a);
}
)";

// One direction of a separable Gaussian, from weights worked out once per
// pass: the centre texel, then reads at ± each offset. A read lies between
// two texels and the linear filter weighs them, so one read covers two
// taps. The layer's edge pixels extend beyond it (clamped to its edge), so
// a picture filling the canvas keeps its edges when blurred. kReads is
// fixed per program so that the loop unrolls.
constexpr const char* kBlurPass = R"(
uniform vec2 uDirection;
uniform float uOffsets[kReads];
uniform float uWeights[kReads];
void main() {
  vec4 sum = layerAt(vec2(0.0)) * uWeights[0];
  for (int i = 1; i < kReads; ++i) {
    vec2 d = uDirection * uOffsets[i];
    sum += (layerAt(d) + layerAt(-d)) * uWeights[i];
  }
  fragColor = sum;
}
)";

// Where a drawing goes, passed by value down the tree so that a cut made for one child does not
// reach its siblings. Where just a size is needed, as for scratchLayer, framebuffer is left at 0.
struct SceneRenderer::Target {
  unsigned framebuffer = 0;
  int width = 0;
  int height = 0;
  // Drawing is cut to these pixels: x, y (GL rows, bottom first), width,
  // height.
  std::optional<std::array<int, 4>> scissor;
};

// An offscreen picture from the pool in layers_. It is busy from scratchLayer to releaseLayer, and
// may serve several nodes in turn within one draw.
struct SceneRenderer::Layer {
  unsigned framebuffer = 0;
  unsigned texture = 0;
  int width = 0;
  int height = 0;
  bool busy = false;
  bool used = false;  // drawn into during the current draw
  // No scissor is passed on: the layer is drawn whole, and the parent's cut applies when the layer
  // is composited.
  Target target() const { return {framebuffer, width, height}; }
};

namespace {

// The viewport has to change with the framebuffer, since clip space is stretched over it. The
// scissor is left to beginDrawing.
void bindTarget(unsigned framebuffer, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
}

// When on, the result is source + destination × (1 − source alpha): half-opaque red (0.5, 0, 0,
// 0.5) over opaque white gives (1, 0.5, 0.5, 1). When off, the source overwrites the destination,
// alpha too.
void premultipliedBlending(bool on) {
  if (on) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

// Null pixels reserve storage with undefined contents, to be cleared or fully overwritten before
// it is read. The new texture stays bound on the active unit, and the caller owns it.
unsigned makeTexture(int width, int height, const void* pixels) {
  unsigned texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are tightly packed. An alignment of 8 left in the context would read the 12-byte rows of
  // an image 3 pixels wide as 16 bytes each.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Reads beyond the edge repeat the edge pixel, which the blur relies on; wrapping would bring in
  // the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace

// Needs a current context. The vertex array carries no attributes, as the vertex shader works from
// gl_VertexID, but a core profile refuses to draw without one bound.
SceneRenderer::SceneRenderer()
    : shaders_(ShaderProgramCache::forCurrentContext(ShaderPool::views)) {
  glGenVertexArrays(1, &vertexArray_);
}

// Names are deleted in whichever context is current, so it must be the one they were made in.
// Painter textures are absent here because draw empties that list at its end.
SceneRenderer::~SceneRenderer() {
  for (auto& layer : layers_) {
    glDeleteFramebuffers(1, &layer->framebuffer);
    glDeleteTextures(1, &layer->texture);
  }
  for (auto& [key, image] : images_) glDeleteTextures(1, &image.texture);
  if (backdrop_) glDeleteTextures(1, &backdrop_);
  glDeleteVertexArrays(1, &vertexArray_);
}

// The prelude goes first, so that a body can use layerAt and fragColor and need only add its own
// uniforms and main.
std::unique_ptr<GlProgram> SceneRenderer::makeFilter(const std::string& body) {
  return std::make_unique<GlProgram>(kQuadVertex, kFilterPrelude + body);
}

// Compiling a program costs milliseconds on a software renderer, so each is
// compiled when a frame first needs it rather than when the canvas appears.
GlProgram& SceneRenderer::texturedProgram() {
  if (!textured_) textured_ = std::make_unique<GlProgram>(kQuadVertex, kTexturedFragment);
  return *textured_;
}

GlProgram& SceneRenderer::solidProgram() {
  if (!solid_) solid_ = std::make_unique<GlProgram>(kQuadVertex, kSolidFragment);
  return *solid_;
}

GlProgram& SceneRenderer::layerCopyProgram() {
  if (!layerCopy_) layerCopy_ = makeFilter(kLayerCopy);
  return *layerCopy_;
}

GlProgram& SceneRenderer::gradientMaskProgram() {
  if (!gradientMask_) gradientMask_ = makeFilter(kGradientMask);
  return *gradientMask_;
}

GlProgram& SceneRenderer::blendProgram() {
  if (!blend_) blend_ = makeFilter(kBlend);
  return *blend_;
}

// Draws root over a transparent background: whatever the framebuffer held before is discarded.
// width and height are device pixels, while the tree's coordinates are logical and are multiplied
// by devicePixelRatio when a quad is set.
void SceneRenderer::draw(const SceneNodePtr& root, unsigned framebuffer, int width, int height,
                         double devicePixelRatio) {
  dpr_ = devicePixelRatio;
  const Target target{framebuffer, width, height};
  bindTarget(framebuffer, width, height);
  // Any of these tests could drop pixels of a quad. Culling would also lose quads under a
  // mirroring transform, which reverses their winding.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // libmpv renders with the same context and leaves its own state behind.
  glBlendEquation(GL_FUNC_ADD);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // With an unpack buffer bound, glTexImage2D would take its pixel pointer for an offset into that
  // buffer; the row length and skips below would make it read from the wrong places.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // From here until its first drawing, the framebuffer counts as holding rubbish. assign also
  // drops entries left from an earlier draw.
  uncleared_.assign({framebuffer});
  glBindVertexArray(vertexArray_);
  glActiveTexture(GL_TEXTURE0);
  // A mark and sweep: imageTexture sets the flag again for each image this draw needs, and the
  // erase below frees the rest.
  for (auto& [key, image] : images_) image.used = false;
  drawNode(root, SceneAffine{}, target);
  // If the tree drew nothing the framebuffer still waits for its clear, which happens here;
  // otherwise this clears nothing.
  beginDrawing(target, false);
  // Images no longer in the scene let go of their textures.
  std::erase_if(images_, [](auto& entry) {
    if (entry.second.used) return false;
    glDeleteTextures(1, &entry.second.texture);
    return true;
  });
  // Painters are rasterised anew for each draw, so their textures live until the walk is over and
  // no longer.
  glDeleteTextures(static_cast<GLsizei>(painterTextures_.size()), painterTextures_.data());
  painterTextures_.clear();
  // Layers of sizes this draw did not need go (an animated item's area
  // changes size from frame to frame).
  std::erase_if(layers_, [](const std::unique_ptr<Layer>& layer) {
    // Reads the flag and resets it for the next draw in one step, so a layer survives exactly as
    // long as consecutive draws use it.
    if (std::exchange(layer->used, false)) return false;
    glDeleteFramebuffers(1, &layer->framebuffer);
    glDeleteTextures(1, &layer->texture);
    return true;
  });
  // Leaves none of this renderer's objects bound for the next user of the context.
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_SCISSOR_TEST);
  premultipliedBlending(false);
}

namespace {

// The quad of rect under transform, in clip space of the target.
void setQuad(const GlProgram& program, const CanvasRect& rect, const SceneAffine& transform,
             double dpr, int width, int height) {
  // Scene y grows downwards and clip y upwards, hence the two forms. On a 200 × 100 target at dpr
  // 2, the point (50, 0) becomes 2 · 50 · 2 / 200 − 1 = 0 and 1 − 0 = 1: the middle of the top
  // edge.
  const auto clip = [&](double x, double y) {
    const double cx = transform.a * x + transform.c * y + transform.e;
    const double cy = transform.b * x + transform.d * y + transform.f;
    return std::pair<float, float>(static_cast<float>(2 * cx * dpr / width - 1),
                                   static_cast<float>(1 - 2 * cy * dpr / height));
  };
  // Three corners are enough: an affine map turns a rectangle into a parallelogram, and the shader
  // reaches the fourth corner by adding both axes.
  const auto [x0, y0] = clip(rect.left, rect.top);
  const auto [x1, y1] = clip(rect.right(), rect.top);
  const auto [x2, y2] = clip(rect.left, rect.bottom());
  glUniform2f(program.uniform("uCorner"), x0, y0);
  glUniform2f(program.uniform("uAxisX"), x1 - x0, y1 - y0);
  glUniform2f(program.uniform("uAxisY"), x2 - x0, y2 - y0);
}

// rect under transform in device pixels, when the transform keeps axes.
std::optional<CanvasRect> deviceRect(const CanvasRect& rect, const SceneAffine& transform,
                                     double dpr) {
  // Rotated, skewed and mirrored rectangles have no answer here, and callers take their general
  // path. Otherwise, with a = 2, e = 10 and dpr 1.5, a rect at left 5 and 20 wide starts at (10 +
  // 10) · 1.5 = 30 and is 60 wide.
  if (transform.b != 0 || transform.c != 0 || transform.a <= 0 || transform.d <= 0) {
    return std::nullopt;
  }
  return CanvasRect{(transform.a * rect.left + transform.e) * dpr,
                    (transform.d * rect.top + transform.f) * dpr, transform.a * rect.width * dpr,
                    transform.d * rect.height * dpr};
}

// Whether a quad over rect reaches every pixel centre of a width × height
// target.
bool coversPixels(const std::optional<CanvasRect>& rect, int width, int height) {
  // Pixel centres run from 0.5 to size − 0.5, so an edge may fall short by a quarter pixel,
  // through rounding for instance, and still take in every centre. A missing rect covers nothing.
  return rect && rect->left <= 0.25 && rect->top <= 0.25 && rect->right() >= width - 0.25 &&
         rect->bottom() >= height - 0.25;
}

bool sameDeviceRect(const std::optional<CanvasRect>& rect, const CanvasRect& pixels) {
  // A thousandth of a pixel absorbs the rounding of chained transforms, which exact comparison
  // would trip over.
  constexpr double kTolerance = 1e-3;
  return rect && std::abs(rect->left - pixels.left) < kTolerance &&
         std::abs(rect->top - pixels.top) < kTolerance &&
         std::abs(rect->width - pixels.width) < kTolerance &&
         std::abs(rect->height - pixels.height) < kTolerance;
}

// Whether the pass's output at a pixel depends on its child at that pixel
// alone.
bool perPixelPass(const ShaderPassNode& pass) {
  // The table is consulted for the views pool alone. A pass from another pool counts as reading
  // its surroundings, which costs speed but not correctness.
  return pass.pool == ShaderPool::views &&
         std::ranges::any_of(kShaderViewAssets, [&](const ShaderAssetUse& use) {
           return use.perPixel && pass.asset == use.asset;
         });
}

// Whether the pass reads its child only at the pixel it writes.
bool ownPixelPass(const ShaderPassNode& pass) {
  return pass.pool == ShaderPool::views &&
         std::ranges::any_of(kShaderViewAssets, [&](const ShaderAssetUse& use) {
           return use.ownPixel && pass.asset == use.asset;
         });
}

// Where an area's layer lies: its size in device pixels and the map from
// the node's coordinates to the layer's.
struct AreaLayer {
  int width = 0;
  int height = 0;
  SceneAffine local;
};

std::optional<AreaLayer> areaLayer(const AreaNode& node, const SceneAffine& transform, double dpr) {
  const CanvasRect& area = node.area;
  // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones.
  if (!node.child || !(area.width > 0) || !(area.height > 0)) return std::nullopt;
  // The layer holds the area at the scale it is drawn at, within the
  // texture size every GL implementation takes.
  constexpr double kMaxSide = 4096;
  const double scale = transform.maxScale() * dpr;
  if (!std::isfinite(scale) || !(scale > 0)) return std::nullopt;
  const auto side = [&](double length) {
    // Rounds up so that no part of the area is lost, but lets 0.01 pass as rounding error: 100.004
    // gives 100 and not 101. The result lies between 1 and 4096.
    return static_cast<int>(std::clamp(std::ceil(length * scale - 0.01), 1.0, kMaxSide));
  };
  AreaLayer layer{side(area.width), side(area.height), {}};
  // Moves the area's corner to the origin and stretches it to fill the layer. The division by dpr
  // cancels the one setQuad multiplies by. An area 5000 wide at scale 1 and dpr 1 is limited to
  // 4096, so its factor is 0.8192 and its right edge lands on 4096.
  layer.local =
      SceneAffine::scaling(layer.width / (area.width * dpr), layer.height / (area.height * dpr)) *
      SceneAffine::translation(-area.left, -area.top);
  return layer;
}

// Whether node drawn straight over a target gives the pixels it gives drawn
// into a clear layer that is then drawn over the target: nothing in it reads
// what lies beneath (blend modes other than source-over do).
bool drawsStraightOver(const SceneNodePtr& node) {
  if (!node) return true;
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, BlendBox>) {
          // Errs on the cautious side: a blend mode below a node that makes its own layer would
          // read just that layer, yet still counts. The price is a layer that was not needed.
          return value.mode == BlendMode::srcOver && drawsStraightOver(value.child);
        } else if constexpr (std::is_same_v<T, ShaderPassNode>) {
          // Which of the two is drawn is settled when the shader is looked up, so both must
          // qualify.
          return drawsStraightOver(value.child) && drawsStraightOver(value.fallback);
        } else if constexpr (std::is_same_v<T, StackNode>) {
          return std::ranges::all_of(value.children, drawsStraightOver);
        } else if constexpr (requires { value.child; }) {
          return drawsStraightOver(value.child);
        } else {
          return true;
        }
      },
      node->value);
}

// source is in texture coordinates from 0 to 1. A negative height reads upside down: {0, 1, 1, -1}
// starts the top row at v = 1, as layers need.
void setSource(const GlProgram& program, const CanvasRect& source) {
  glUniform4f(program.uniform("uSource"), static_cast<float>(source.left),
              static_cast<float>(source.top), static_cast<float>(source.width),
              static_cast<float>(source.height));
}

}  // namespace

void SceneRenderer::setGradientUniforms(const GradientMaskNode& mask, const SceneAffine& transform,
                                        int targetHeight) {
  // Device pixels to the node's coordinates: the inverse of dpr · transform.
  const double a = transform.a * dpr_;
  const double b = transform.b * dpr_;
  const double c = transform.c * dpr_;
  const double d = transform.d * dpr_;
  const double e = transform.e * dpr_;
  const double f = transform.f * dpr_;
  // A transform that flattens the node has no inverse. The factor 0 then sends every pixel to the
  // node's origin instead of dividing by zero. In the usual case, a = d = 2 and e = 10 at dpr 1
  // give a scale of 0.5 and an offset of −5, so device x 10 maps back to 0.
  const double det = a * d - b * c;
  const double inv = det != 0 ? 1 / det : 0;
  // Column by column, as mat3x2 expects without transposing: the images of x and y, then the
  // offset.
  const std::array<float, 6> local{static_cast<float>(d * inv),
                                   static_cast<float>(-b * inv),
                                   static_cast<float>(-c * inv),
                                   static_cast<float>(a * inv),
                                   static_cast<float>((c * f - d * e) * inv),
                                   static_cast<float>((b * e - a * f) * inv)};
  // Stops past the limit are dropped. drawNode returns early for an empty list, so count is at
  // least 1 and the shader's last index, uCount − 1, is not negative.
  const int count = std::min<int>(static_cast<int>(mask.alphas.size()), kMaxGradientStops);
  std::array<float, kMaxGradientStops> stops{};
  std::copy_n(mask.alphas.begin(), count, stops.begin());
  GlProgram& program = gradientMaskProgram();
  // glUniform calls write to the program in use, so this must run from composite's callback, after
  // program.use(). The count is in vec4s: stop 6 is read back as uStops[1][2].
  glUniform4fv(program.uniform("uStops"), kMaxGradientStops / 4, stops.data());
  glUniform1i(program.uniform("uCount"), count);
  // The shader compares against numbers, so the order of the kind enum and the branches in
  // kGradientMask must stay in step.
  glUniform1i(program.uniform("uKind"), static_cast<int>(mask.kind));
  glUniform2f(program.uniform("uFrom"), static_cast<float>(mask.from.x),
              static_cast<float>(mask.from.y));
  glUniform2f(program.uniform("uTo"), static_cast<float>(mask.to.x), static_cast<float>(mask.to.y));
  glUniform1f(program.uniform("uRadius"), static_cast<float>(mask.radius));
  glUniformMatrix3x2fv(program.uniform("uLocal"), 1, GL_FALSE, local.data());
  // gl_FragCoord counts rows from the bottom; the height lets the shader count from the top as the
  // scene does.
  glUniform1f(program.uniform("uHeight"), static_cast<float>(targetHeight));
}

// Has to run before anything is drawn to target: it settles a pending clear and sets the scissor.
// True means that this is the first drawing there and that it covers everything, so the caller
// must draw without blending over the undefined contents.
bool SceneRenderer::beginDrawing(const Target& target, bool coversTarget) {
  bool replace = false;
  if (const auto pending = std::ranges::find(uncleared_, target.framebuffer);
      pending != uncleared_.end()) {
    // Taken off the list whichever way the clear is settled, so later drawings blend over this
    // one.
    uncleared_.erase(pending);
    // A cut drawing leaves the rest of the target to clear.
    replace = coversTarget && !target.scissor;
    if (!replace) {
      // The target is bound here for the clear alone. drawTexture and drawSolid count on it being
      // bound already.
      bindTarget(target.framebuffer, target.width, target.height);
      // glClear obeys the scissor, and a cut left from another drawing would leave stale pixels
      // around it.
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  if (target.scissor) {
    const auto& [x, y, width, height] = *target.scissor;
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  return replace;
}

// Null means that no pixel is left, and the caller can skip the child altogether.
std::optional<SceneRenderer::Target> SceneRenderer::scissorWithin(const CanvasRect& rect,
                                                                  const Target& target) {
  // The pixels whose centres lie inside rect (left and top edges in, as
  // the clip's quad would rasterise), in rows from the top.
  const auto first = [](double edge, int size) {
    // An edge at 10.5 gives pixel 10 and one at 10.6 gives pixel 11. The same rule serves as the
    // exclusive end, so a rect from 10.5 to 20.5 keeps pixels 10 to 19, and two clips sharing an
    // edge neither overlap nor leave a gap.
    return static_cast<int>(std::clamp(std::ceil(edge - 0.5), 0.0, static_cast<double>(size)));
  };
  int left = first(rect.left, target.width);
  int right = first(rect.right(), target.width);
  int top = first(rect.top, target.height);
  int bottom = first(rect.bottom(), target.height);
  // A nested clip can only shrink the cut. The outer one is stored in GL rows and turned round
  // first: y 20 and height 30 in a target 100 high are rows 50 to 80 from the top.
  if (target.scissor) {
    const auto& [x, y, width, height] = *target.scissor;
    left = std::max(left, x);
    right = std::min(right, x + width);
    top = std::max(top, target.height - (y + height));
    bottom = std::min(bottom, target.height - y);
  }
  if (right <= left || bottom <= top) return std::nullopt;
  Target cut = target;
  cut.scissor = {left, target.height - bottom, right - left, bottom - top};
  return cut;
}

void SceneRenderer::drawTexture(unsigned texture, const CanvasRect& rect, const CanvasRect& source,
                                const SceneAffine& transform, const Target& target, bool nearest,
                                float opacity) {
  // Overwriting is right even for a translucent picture: blended over a cleared target it would
  // give source + 0, the same pixels.
  const bool replace = beginDrawing(
      target, coversPixels(deviceRect(rect, transform, dpr_), target.width, target.height));
  texturedProgram().use();
  setQuad(texturedProgram(), rect, transform, dpr_, target.width, target.height);
  setSource(texturedProgram(), source);
  glUniform1i(texturedProgram().uniform("uTexture"), 0);
  glUniform1f(texturedProgram().uniform("uOpacity"), opacity);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Filtering belongs to the texture and not to the draw call. runShader may have left this one on
  // another filter, so it is set each time.
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  premultipliedBlending(!replace);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void SceneRenderer::drawSolid(const CanvasRect& rect, const SceneColor& color,
                              const SceneAffine& transform, const Target& target) {
  const bool replace = beginDrawing(
      target, coversPixels(deviceRect(rect, transform, dpr_), target.width, target.height));
  solidProgram().use();
  setQuad(solidProgram(), rect, transform, dpr_, target.width, target.height);
  // SceneColor is straight, the target premultiplied: red at alpha 0.5 goes in as (0.5, 0, 0,
  // 0.5).
  glUniform4f(solidProgram().uniform("uColor"), color.r * color.a, color.g * color.a,
              color.b * color.a, color.a);
  premultipliedBlending(!replace);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Hands out a free layer of exactly the target's size, making one if needed. Its contents are
// undefined or left from an earlier use, so the caller must either list it in uncleared_, as
// drawLayer does, or overwrite every pixel. A new layer's framebuffer stays bound, so the caller
// binds what it draws to next.
SceneRenderer::Layer& SceneRenderer::scratchLayer(const Target& target) {
  Layer* layer = nullptr;
  for (auto& candidate : layers_) {
    if (!candidate->busy && candidate->width == target.width &&
        candidate->height == target.height) {
      layer = candidate.get();
      break;
    }
  }
  if (!layer) {
    auto made = std::make_unique<Layer>();
    made->width = target.width;
    made->height = target.height;
    made->texture = makeTexture(target.width, target.height, nullptr);
    glGenFramebuffers(1, &made->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, made->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->texture, 0);
    // The pool holds pointers, so references to layers stay good when nested nodes make it grow.
    layer = layers_.emplace_back(std::move(made)).get();
  }
  layer->busy = true;
  layer->used = true;
  return *layer;
}

// Renders node into a layer the size of target and binds target again. The layer comes back busy;
// the caller releases it once it has been read.
SceneRenderer::Layer& SceneRenderer::drawLayer(const SceneNodePtr& node,
                                               const SceneAffine& transform, const Target& target) {
  Layer& layer = scratchLayer(target);
  bindTarget(layer.framebuffer, layer.width, layer.height);
  uncleared_.push_back(layer.framebuffer);
  drawNode(node, transform, layer.target());
  // Clears the layer if node drew nothing, so that the caller does not composite leftovers.
  beginDrawing(layer.target(), false);
  bindTarget(target.framebuffer, target.width, target.height);
  return layer;
}

// Call this after the drawing that samples the layer: the next scratchLayer of this size may hand
// it out and overwrite it.
void SceneRenderer::releaseLayer(Layer& layer) { layer.busy = false; }

// Gives the transform for drawing the area's child straight into target, or null when a layer is
// needed. The area must match the target in size and position, and nothing in the child may read
// what lies beneath: inside a layer it would find emptiness there, in the target the picture so
// far.
std::optional<SceneAffine> SceneRenderer::areaAsTarget(const AreaNode& node,
                                                       const SceneAffine& transform,
                                                       const Target& target) const {
  const auto layer = areaLayer(node, transform, dpr_);
  if (!layer || layer->width != target.width || layer->height != target.height ||
      !sameDeviceRect(deviceRect(node.area, transform, dpr_),
                      {0, 0, double(target.width), double(target.height)}) ||
      !drawsStraightOver(node.child)) {
    return std::nullopt;
  }
  return layer->local;
}

void SceneRenderer::drawArea(const AreaNode& node, const SceneAffine& transform,
                             const Target& target) {
  const auto area = areaLayer(node, transform, dpr_);
  if (!area) return;
  // An area that is the target itself, pixel for pixel, needs no layer.
  if (areaAsTarget(node, transform, target)) {
    drawNode(node.child, area->local, target);
    return;
  }
  Layer& layer = drawLayer(node.child, area->local, {0, area->width, area->height});
  // drawLayer was given a target with framebuffer 0, for its size, and bound that on its way out.
  // The real one has to be bound again.
  bindTarget(target.framebuffer, target.width, target.height);
  // Layer rows run bottom first.
  drawTexture(layer.texture, node.area, {0, 1, 1, -1}, transform, target, false);
  releaseLayer(layer);
}

// Fades node without a layer where it comes down to a single drawing, which can carry the opacity
// itself. False means that nothing has been drawn and the caller must go through a layer.
bool SceneRenderer::drawFaded(const SceneNodePtr& node, const SceneAffine& transform,
                              const Target& target, double opacity) {
  if (!node) return true;
  if (const auto* moved = std::get_if<TransformNode>(&node->value)) {
    return drawFaded(moved->child, transform * moved->transform, target, opacity);
  }
  if (const auto* faded = std::get_if<OpacityNode>(&node->value)) {
    // Nested opacities multiply: 0.5 within 0.5 draws at 0.25. At 0 or less there is nothing to
    // draw, which counts as done.
    return faded->opacity <= 0 ||
           drawFaded(faded->child, transform, target, opacity * std::min(1.0, faded->opacity));
  }
  if (const auto* solid = std::get_if<SolidNode>(&node->value)) {
    SceneColor color = solid->color;
    color.a = static_cast<float>(color.a * opacity);
    drawSolid(solid->rect, color, transform, target);
    return true;
  }
  if (const auto* image = std::get_if<ImageNode>(&node->value)) {
    if (!image->pixels || image->pixels->width <= 0 || image->pixels->height <= 0) return true;
    drawTexture(imageTexture(image->pixels), image->box, {0, 0, 1, 1}, transform, target,
                image->lowQuality, static_cast<float>(opacity));
    return true;
  }
  if (const auto* video = std::get_if<VideoNode>(&node->value)) {
    const auto [picture, placement] = videoPicture(*video);
    // With black beside the picture, the video is two drawings.
    if (!picture.texture || (video->fillBlack && placement.target != video->box)) return false;
    drawTexture(picture.texture, placement.target, placement.source, transform, target,
                video->lowQuality, static_cast<float>(opacity));
    return true;
  }
  // A stack, for one, must not be faded child by child: where children overlap, the lower one
  // would show through the upper.
  return false;
}

// Walks down from node, gathering colour matrices that one program can apply and stepping through
// areas that coincide with the target. What is left, child and transform, is what the matrices act
// on.
SceneRenderer::MatrixChain SceneRenderer::peelMatrices(const SceneNodePtr& node,
                                                       const SceneAffine& transform,
                                                       const Target& target) const {
  MatrixChain chain{{}, node, transform};
  while (chain.child) {
    if (const auto* matrix = std::get_if<ColorMatrixNode>(&chain.child->value)) {
      // Matrices beyond the limit stay in chain.child and get a pass of their own when it is
      // drawn.
      if (static_cast<int>(chain.matrices.size()) == kMaxChainedMatrices) break;
      chain.matrices.push_back(matrix->matrix);
      chain.child = matrix->child;
    } else if (const auto* area = std::get_if<AreaNode>(&chain.child->value)) {
      const auto local = areaAsTarget(*area, chain.transform, target);
      if (!local) break;
      chain.child = area->child;
      chain.transform = *local;
    } else {
      break;
    }
  }
  // The walk meets the outermost matrix first, but the innermost acts on the picture first.
  std::ranges::reverse(chain.matrices);
  return chain;
}

// Runs a filter program over layer, onto the whole target or onto the clip's quad. clip and
// clipTransform go together. Layer and target may differ in size: dividing the fragment's position
// by the target's size spans the layer from 0 to 1, which is how a shrunk blur is stretched back.
void SceneRenderer::composite(GlProgram& program, const Layer& layer, const Target& target,
                              const std::function<void()>& setUniforms, bool blend,
                              const CanvasRect* clip, const SceneAffine* clipTransform) {
  const bool replace = beginDrawing(target, !clip);
  bindTarget(target.framebuffer, target.width, target.height);
  program.use();
  if (clip) {
    setQuad(program, *clip, *clipTransform, dpr_, target.width, target.height);
  } else {
    // The full target, from the top left corner in clip space, 2 to the right and 2 down.
    glUniform2f(program.uniform("uCorner"), -1, 1);
    glUniform2f(program.uniform("uAxisX"), 2, 0);
    glUniform2f(program.uniform("uAxisY"), 0, -2);
  }
  glUniform1i(program.uniform("uLayer"), 0);
  glUniform2f(program.uniform("uLayerScale"), 1.0f / static_cast<float>(target.width),
              1.0f / static_cast<float>(target.height));
  // setUniforms may bind textures again to change their filter, so unit 0 has to be active by
  // then.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, layer.texture);
  setUniforms();
  // Without blend the output replaces what is there. Scratch layers with old contents need that,
  // and so does the blend shader, which has mixed in the backdrop itself.
  premultipliedBlending(blend && !replace);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

namespace {

constexpr int kMaxBlurReads = 33;  // the centre and 32 reads on each side

// The read counts a blur program is made for; a kernel pads its count up
// to the next with reads of weight 0.
constexpr std::array<int, 6> kBlurReadCounts{2, 3, 5, 9, 17, kMaxBlurReads};

// A Gaussian of σ pixels cut at 3σ, folded for reads between two texels:
// the weight of the centre, then the offset and weight of each read on
// either side. Weights sum to 1.
struct BlurKernel {
  int reads = 1;
  std::array<float, kMaxBlurReads> offsets{};
  std::array<float, kMaxBlurReads> weights{};
};

BlurKernel blurKernel(double sigma) {
  // The limit is 64 pixels: 32 reads on a side, each covering two taps.
  const int radius = static_cast<int>(std::min(std::ceil(3 * sigma), 2.0 * (kMaxBlurReads - 1)));
  // One spare entry stays 0, so the pairing below can read taps[i + 1] when i is the radius
  // itself.
  std::vector<double> taps(static_cast<size_t>(radius) + 2, 0.0);
  double total = 0;
  for (int i = 0; i <= radius; ++i) {
    taps[i] = std::exp(-static_cast<double>(i * i) / (2 * sigma * sigma));
    // Each tap but the centre is used on both sides and counts twice.
    total += i == 0 ? taps[i] : 2 * taps[i];
  }
  BlurKernel kernel;
  kernel.weights[0] = static_cast<float>(taps[0] / total);
  for (int i = 1; i <= radius; i += 2) {
    const double weight = taps[i] + taps[i + 1];
    // The read sits at the weighted mean of its two texels. Weights 0.6 at 1 and 0.2 at 2 give
    // offset (0.6 + 0.4) / 0.8 = 1.25; the linear filter takes 0.75 and 0.25 of the two texels
    // there, and times 0.8 that is 0.6 and 0.2 again.
    kernel.offsets[kernel.reads] =
        static_cast<float>((i * taps[i] + (i + 1) * taps[i + 1]) / weight);
    kernel.weights[kernel.reads] = static_cast<float>(weight / total);
    ++kernel.reads;
  }
  // Six reads become 9, the last three with weight 0, so a few programs serve every σ. The radius
  // limit allows at most 33 reads, so the search finds an entry.
  kernel.reads = *std::ranges::lower_bound(kBlurReadCounts, kernel.reads);
  return kernel;
}

// How much a blur of σ device pixels shrinks its picture first: by up to
// 8 while σ keeps at least 2 pixels, and further only when the kernel
// would not fit. On the CPU a full-size σ of 7 on a 1080 × 1920 canvas
// takes over a second.
int blurShrink(double sigma, int width, int height) {
  // σ 7 shrinks by 3, leaving about 2.3. σ 40 stops at 8. σ 200 would need 600 pixels a side, so
  // it shrinks by ceil(600 / 64) = 10, and the 60 left fit the kernel.
  const double wanted = std::max(std::clamp(std::floor(sigma / 2), 1.0, 8.0),
                                 std::ceil(3 * sigma / (2 * (kMaxBlurReads - 1))));
  return static_cast<int>(std::min(wanted, static_cast<double>(std::max(width, height))));
}

// Whether node draws the same picture at any device scale, so a shrunk
// copy can be drawn straight at the smaller size. Most shader passes take
// distances in device pixels and are drawn at full size.
bool drawsAtAnyScale(const SceneNodePtr& node) {
  if (!node) return true;
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, ShaderPassNode>) {
          // The fallback counts too, since it is drawn in the pass's place when the shader cannot
          // run.
          return perPixelPass(value) && drawsAtAnyScale(value.child) &&
                 drawsAtAnyScale(value.fallback);
        } else if constexpr (std::is_same_v<T, StackNode>) {
          return std::ranges::all_of(value.children, drawsAtAnyScale);
        } else if constexpr (requires { value.child; }) {
          return drawsAtAnyScale(value.child);
        } else {
          return true;
        }
      },
      node->value);
}

// Works on the active texture unit, which composite has set to 0 by the time its callbacks run.
void filterLinearly(unsigned texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

// Blurs along one axis. from and to must be different textures, as a pass cannot read what it is
// writing. Set blend when to already holds a picture that should show through.
void SceneRenderer::blurPass(const Layer& from, const Target& to, bool vertical, double sigma,
                             bool blend) {
  const BlurKernel kernel = blurKernel(sigma);
  // Programs are kept by padded read count, since the count is compiled in as a constant.
  auto& program = blurPrograms_[kernel.reads];
  if (!program) {
    program = makeFilter("const int kReads = " + std::to_string(kernel.reads) + ";\n" + kBlurPass);
  }
  composite(
      *program, from, to,
      [&] {
        // The offsets lie between texels, so with nearest filtering the weights would fall on the
        // wrong ones.
        filterLinearly(from.texture);
        glUniform2f(program->uniform("uDirection"), vertical ? 0 : 1, vertical ? 1 : 0);
        glUniform1fv(program->uniform("uOffsets"), kernel.reads, kernel.offsets.data());
        glUniform1fv(program->uniform("uWeights"), kernel.reads, kernel.weights.data());
      },
      blend);
}

void SceneRenderer::drawBlur(const BlurNode& node, const SceneAffine& transform,
                             const Target& target) {
  // From the node's units to device pixels, the unit the kernel works in.
  const double sigma = node.sigma * dpr_ * transform.maxScale();
  // Up to 0.3, a neighbouring pixel would weigh less than 1/255, so the child is drawn unblurred.
  // The negated test sends NaN this way too.
  if (!(sigma > 0.3)) {
    drawNode(node.child, transform, target);
    return;
  }
  const int shrink = blurShrink(sigma, target.width, target.height);
  if (shrink == 1) {
    // The last pass draws over the target itself.
    Layer& layer = drawLayer(node.child, transform, target);
    if (node.horizontalOnly) {
      blurPass(layer, target, false, sigma, true);
    } else {
      // The first pass writes to a second layer without blending, because that layer may hold an
      // old picture. The last pass blends, as its target may already hold what lies beneath.
      Layer& across = scratchLayer(target);
      blurPass(layer, across.target(), false, sigma, false);
      blurPass(across, target, true, sigma, true);
      releaseLayer(across);
    }
    releaseLayer(layer);
    return;
  }
  // A horizontal blur keeps every row.
  const Target small{0, std::max(1, target.width / shrink),
                     node.horizontalOnly ? target.height : std::max(1, target.height / shrink)};
  // The true ratios, as the division above drops fractions: 1081 / 4 is 270 pixels, a ratio of
  // 0.2498 and not 0.25. Drawing and σ both use them, so the picture still fits when stretched
  // back.
  const double scaleX = static_cast<double>(small.width) / target.width;
  const double scaleY = static_cast<double>(small.height) / target.height;
  Layer* shrunk = nullptr;
  if (drawsAtAnyScale(node.child)) {
    // The scaling stands on the left, so it acts after the node's own transform and shrinks the
    // finished picture towards the top left corner.
    shrunk = &drawLayer(node.child, SceneAffine::scaling(scaleX, scaleY) * transform, small);
  } else {
    // Draws at full size, then scales the pixels down.
    Layer& full = drawLayer(node.child, transform, target);
    shrunk = &scratchLayer(small);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, full.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shrunk->framebuffer);
    // A blit is cut by the scissor as well, which may still be set from drawing the child.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, full.width, full.height, 0, 0, small.width, small.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    releaseLayer(full);
  }
  Layer& across = scratchLayer(small);
  // σ shrinks with the picture, so that stretching brings it back to the size asked for.
  blurPass(*shrunk, across.target(), false, sigma * scaleX, false);
  Layer* blurred = &across;
  if (!node.horizontalOnly) {
    // The first pass has finished reading shrunk, so the second can write into it and no third
    // layer is needed.
    blurPass(across, shrunk->target(), true, sigma * scaleY, false);
    blurred = shrunk;
  }
  // Stretched back with linear filtering.
  composite(layerCopyProgram(), *blurred, target, [&] {
    filterLinearly(blurred->texture);
    glUniform1f(layerCopyProgram().uniform("uOpacity"), 1);
  });
  releaseLayer(across);
  releaseLayer(*shrunk);
}

ShaderProgramCache& SceneRenderer::shaders(ShaderPool pool) {
  if (pool == ShaderPool::views) return *shaders_;
  // Looked up when a pass first asks for it, so a scene without such passes does no work for them.
  if (!gradeShaders_) gradeShaders_ = ShaderProgramCache::forCurrentContext(pool);
  return *gradeShaders_;
}

// Builds the picture program ahead of time, so that the first frame does not wait for it. Needs
// the context current, like draw.
void SceneRenderer::compilePictureProgram() { (void)texturedProgram(); }

bool SceneRenderer::hasShaderProgram(ShaderPool pool, const std::string& asset) {
  return shaders(pool).program(asset) != nullptr;
}

// Runs the pass's shader over its child. False comes back before anything is drawn, so drawNode
// can still draw the fallback in its place.
bool SceneRenderer::runShader(const ShaderPassNode& pass, const SceneAffine& transform,
                              const Target& target) {
  ShaderProgramCache& cache = shaders(pass.pool);
  const auto runs = [&](const ShaderPassNode& view) {
    const ShaderProgram* found = cache.program(view.asset);
    // A pass with more floats than the program declares is refused, as its values could not all be
    // handed over.
    return found && static_cast<int>(view.floats.size()) <= found->floatCount ? found : nullptr;
  };
  const ShaderProgram* shader = runs(pass);
  if (!shader) return false;
  // A pass that reads each pixel alone applies the colour matrices beneath
  // it itself, and one that reads only the pixel it writes runs after the
  // shader pass beneath it in the same program. `reader` is the pass whose
  // child is read from a texture.
  MatrixChain chain{{}, pass.child, transform};
  const ShaderPassNode* inner = nullptr;
  if (perPixelPass(pass)) {
    // Peeled on trial: the result is adopted further down, once a program that can apply these
    // matrices has been found.
    MatrixChain peeled = peelMatrices(pass.child, transform, target);
    const int matrices = static_cast<int>(peeled.matrices.size());
    const auto* under = peeled.child ? std::get_if<ShaderPassNode>(&peeled.child->value) : nullptr;
    bool joined = false;
    // Joining two passes needs both in one pool, the outer reading just the pixel it writes, and
    // the inner able to run by itself. If the cache has no joined program, folding in the matrices
    // alone is tried next.
    if (under && under->pool == pass.pool && ownPixelPass(pass) && runs(*under)) {
      if (const auto* fused = cache.program(pass.asset, matrices, under->asset)) {
        shader = fused;
        inner = under;
        joined = true;
      }
    }
    if (!inner && matrices > 0) {
      if (const auto* folded = cache.program(pass.asset, matrices)) {
        shader = folded;
        joined = true;
      }
    }
    // Without a joined program the chain stays as it began: the matrices remain part of the child
    // and are applied when that is drawn. Taking the peeled chain regardless would lose them.
    if (joined) chain = std::move(peeled);
  }
  const ShaderPassNode& reader = inner ? *inner : pass;
  const SceneNodePtr& read = inner ? inner->child : chain.child;
  // A video or image filling the target is read in place, without a layer.
  const std::optional<DirectChild> direct = directChild(read, chain.transform, target);
  Layer* layer = direct ? nullptr : &drawLayer(read, chain.transform, target);
  // The images of the pass that reads the child, then (joined with an inner
  // pass) the outer pass's own.
  std::vector<std::pair<unsigned, std::string>> images;
  const auto addImages = [&](const ShaderPassNode& owner, const char* prefix) {
    for (size_t j = 0; j < owner.samplers.size(); ++j) {
      const auto& pixels = owner.samplers[j];
      // A missing image keeps its place with texture 0, so the numbers in the uniform names still
      // match the samplers' positions.
      images.emplace_back(pixels && pixels->width > 0 ? imageTexture(pixels) : 0,
                          prefix + std::to_string(j + 1));
    }
  };
  addImages(reader, "uImage");
  if (inner) addImages(pass, "uOuterImage");
  const GlProgram& program = *shader->program;
  // Has to come after the child's layer is drawn, since that puts other programs in use and the
  // uniforms below go to the current one.
  program.use();
  glUniform2f(program.uniform("uSize"), static_cast<float>(target.width),
              static_cast<float>(target.height));
  glUniform1i(program.uniform("uChild"), 0);
  // Scale and offset from device pixels, rows from the top, to the layer's coordinates. Layer rows
  // run bottom first, so y is flipped: in a target 100 high, y 0.5 reads v = 1 − 0.005 = 0.995.
  const std::array<float, 4> layerMap{1.0f / static_cast<float>(target.width),
                                      -1.0f / static_cast<float>(target.height), 0, 1};
  const auto& map = direct ? direct->map : layerMap;
  glUniform4f(program.uniform("uChildMap"), map[0], map[1], map[2], map[3]);
  if (!pass.floats.empty()) {
    glUniform1fv(program.uniform("uF"), static_cast<GLsizei>(pass.floats.size()),
                 pass.floats.data());
  }
  if (inner && !inner->floats.empty()) {
    glUniform1fv(program.uniform("uInnerF"), static_cast<GLsizei>(inner->floats.size()),
                 inner->floats.data());
  }
  if (!chain.matrices.empty()) setColorMatrixChain(program, chain.matrices);
  const auto bindFiltered = [](unsigned texture, bool nearest) {
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  };
  for (size_t j = 0; j < images.size(); ++j) {
    // Unit 0 is the child's, so image j goes to unit j + 1.
    glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(j));
    bindFiltered(images[j].first, true);
    glUniform1i(program.uniform(images[j].second.c_str()), static_cast<GLint>(j + 1));
  }
  glActiveTexture(GL_TEXTURE0);
  // Read in place, the picture is filtered as it would be drawn into the
  // layer: the pixel centres get the same values either way.
  if (direct) {
    bindFiltered(direct->texture, direct->nearest);
  } else {
    // The layer has one texel for each target pixel, so nearest reads it unchanged.
    bindFiltered(layer->texture, true);
  }
  // The output replaces the child's pixels, drawn over what lies beneath.
  premultipliedBlending(!beginDrawing(target, true));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  if (layer) releaseLayer(*layer);
  return true;
}

// Finds a video's texture and where it goes in its box. Without a texture the placement is empty,
// so callers check the texture first.
std::pair<SceneVideoTexture, VideoPlacement> SceneRenderer::videoPicture(
    const VideoNode& video) const {
  const SceneVideoTexture picture = videoTexture ? videoTexture(video.output) : SceneVideoTexture{};
  if (!picture.texture) return {picture, {}};
  int width = picture.width;
  int height = picture.height;
  if (video.output) {
    // The size the output reports wins over the texture's own, which serves while none is
    // reported.
    if (const auto& rect = video.output->videoRect().state()) {
      width = rect->width;
      height = rect->height;
    }
  }
  return {picture, placeVideo(video.fit, video.box, width, height)};
}

// Lets a shader pass read a video or image from its own texture, saving a layer. Null for any
// other child, and for one with nothing to show.
std::optional<SceneRenderer::DirectChild> SceneRenderer::directChild(const SceneNodePtr& child,
                                                                     const SceneAffine& transform,
                                                                     const Target& target) {
  if (!child) return std::nullopt;
  DirectChild direct;
  VideoPlacement placement;
  if (const auto* video = std::get_if<VideoNode>(&child->value)) {
    const auto [picture, where] = videoPicture(*video);
    if (!picture.texture) return std::nullopt;
    direct.texture = picture.texture;
    direct.nearest = video->lowQuality;
    placement = where;
  } else if (const auto* image = std::get_if<ImageNode>(&child->value)) {
    if (!image->pixels || image->pixels->width <= 0 || image->pixels->height <= 0) {
      return std::nullopt;
    }
    direct.texture = imageTexture(image->pixels);
    direct.nearest = image->lowQuality;
    placement = {image->box, {0, 0, 1, 1}};
  } else {
    return std::nullopt;
  }
  const auto rect = deviceRect(placement.target, transform, dpr_);
  // Beyond the picture's edge a layer would be transparent, but the texture repeats its last
  // pixels, so the picture must reach every pixel. Passing this test also means that rect holds a
  // value.
  if (!coversPixels(rect, target.width, target.height)) return std::nullopt;
  // With the whole texture shown 200 pixels wide from −50, the scale is 1 / 200 = 0.005 and the
  // offset 0 + 50 · 0.005 = 0.25, so the target's left edge reads a quarter of the way in.
  const double scaleX = placement.source.width / rect->width;
  const double scaleY = placement.source.height / rect->height;
  direct.map = {static_cast<float>(scaleX), static_cast<float>(scaleY),
                static_cast<float>(placement.source.left - rect->left * scaleX),
                static_cast<float>(placement.source.top - rect->top * scaleY)};
  return direct;
}

// Uploads an image once and finds it again by address. Changes made to the pixels afterwards would
// not be seen.
unsigned SceneRenderer::imageTexture(const std::shared_ptr<const ScenePixels>& pixels) {
  auto& entry = images_[pixels.get()];
  if (!entry.texture) {
    // Holding the pixels keeps their address from being reused by another image while it serves as
    // the key.
    entry.pixels = pixels;
    entry.texture = makeTexture(pixels->width, pixels->height, pixels->rgba.data());
  }
  entry.used = true;
  return entry.texture;
}

// Draws node over what target holds. The target must be bound on entry, and it is bound again on
// return, so siblings can follow one another. A null node draws nothing.
void SceneRenderer::drawNode(const SceneNodePtr& node, const SceneAffine& transform,
                             const Target& target) {
  if (!node) return;
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, StackNode>) {
          // List order is painting order: later children cover earlier ones.
          for (const auto& child : value.children) drawNode(child, transform, target);
        } else if constexpr (std::is_same_v<T, TransformNode>) {
          // The child's transform acts first, then everything above it.
          drawNode(value.child, transform * value.transform, target);
        } else if constexpr (std::is_same_v<T, ClipNode>) {
          // The shortcuts draw the child into the target itself, which suits a child that does not
          // read what is beneath. Others, and clips that are rotated or mirrored, go through a
          // layer composited with the clip's own quad.
          if (drawsStraightOver(value.child)) {
            if (const auto rect = deviceRect(value.rect, transform, dpr_)) {
              // A clip around the whole target clips nothing; one that keeps
              // axes cuts with the scissor test.
              if (coversPixels(rect, target.width, target.height)) {
                drawNode(value.child, transform, target);
              } else if (const auto cut = scissorWithin(*rect, target)) {
                drawNode(value.child, transform, *cut);
              }
              return;
            }
          }
          Layer& layer = drawLayer(value.child, transform, target);
          composite(
              layerCopyProgram(), layer, target,
              [&] { glUniform1f(layerCopyProgram().uniform("uOpacity"), 1); }, true, &value.rect,
              &transform);
          releaseLayer(layer);
        } else if constexpr (std::is_same_v<T, OpacityNode>) {
          if (value.opacity <= 0) return;
          if (drawFaded(value.child, transform, target, std::min(1.0, value.opacity))) return;
          // Overlapping parts are first joined at full strength in the layer, then faded as one
          // picture.
          Layer& layer = drawLayer(value.child, transform, target);
          composite(layerCopyProgram(), layer, target, [&] {
            glUniform1f(layerCopyProgram().uniform("uOpacity"),
                        static_cast<float>(std::min(1.0, value.opacity)));
          });
          releaseLayer(layer);
        } else if constexpr (std::is_same_v<T, ColorMatrixNode>) {
          // Matrices over matrices run in one pass.
          const MatrixChain chain = peelMatrices(node, transform, target);
          // node is itself a matrix, so the chain has at least one. The count shapes the shader
          // source, hence one program for each length.
          auto& program = matrixPrograms_[static_cast<int>(chain.matrices.size())];
          if (!program) {
            program = makeFilter(colorMatrixChainSource(static_cast<int>(chain.matrices.size())) +
                                 kColorMatrices);
          }
          Layer& layer = drawLayer(chain.child, chain.transform, target);
          composite(*program, layer, target,
                    [&] { setColorMatrixChain(*program, chain.matrices); });
          releaseLayer(layer);
        } else if constexpr (std::is_same_v<T, BlurNode>) {
          drawBlur(value, transform, target);
        } else if constexpr (std::is_same_v<T, BlendBox>) {
          if (value.mode == BlendMode::srcOver) {
            drawNode(value.child, transform, target);
            return;
          }
          // Drawn before the backdrop is copied, because blends nested in the child use the same
          // backdrop texture and would overwrite it.
          Layer& layer = drawLayer(value.child, transform, target);
          // The shader reads what lies beneath from a copy.
          if (!backdrop_ || backdropWidth_ != target.width || backdropHeight_ != target.height) {
            if (backdrop_) glDeleteTextures(1, &backdrop_);
            backdrop_ = makeTexture(target.width, target.height, nullptr);
            backdropWidth_ = target.width;
            backdropHeight_ = target.height;
          }
          // Settles a pending clear, or the copy would take in undefined pixels.
          beginDrawing(target, false);
          glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
          // composite puts the layer on unit 0, so the backdrop waits on unit 1.
          glActiveTexture(GL_TEXTURE1);
          glBindTexture(GL_TEXTURE_2D, backdrop_);
          glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, target.width, target.height);
          glActiveTexture(GL_TEXTURE0);
          composite(
              blendProgram(), layer, target,
              [&] {
                glUniform1i(blendProgram().uniform("uBackdrop"), 1);
                // kBlend tests the enum's number, so the order of BlendMode and the modes in the
                // shader must change together.
                glUniform1i(blendProgram().uniform("uMode"), static_cast<int>(value.mode));
              },
              false);
          releaseLayer(layer);
        } else if constexpr (std::is_same_v<T, GradientMaskNode>) {
          // With no stops the mask lets nothing through, and the shader would have no stop to
          // read.
          if (value.alphas.empty()) return;
          Layer& layer = drawLayer(value.child, transform, target);
          composite(gradientMaskProgram(), layer, target,
                    [&] { setGradientUniforms(value, transform, target.height); });
          releaseLayer(layer);
        } else if constexpr (std::is_same_v<T, ShaderPassNode>) {
          if (!runShader(value, transform, target)) {
            // Without a fallback the child is shown as if the pass were absent.
            drawNode(value.fallback ? value.fallback : value.child, transform, target);
          }
        } else if constexpr (std::is_same_v<T, VideoNode>) {
          const auto [picture, placement] = videoPicture(value);
          // Black only where the picture leaves part of the box.
          if (value.fillBlack && (!picture.texture || placement.target != value.box)) {
            // Goes first, so that the picture lies on top. With no texture yet, the whole box
            // stays black.
            drawSolid(value.box, {0, 0, 0, 1}, transform, target);
          }
          if (!picture.texture) return;
          drawTexture(picture.texture, placement.target, placement.source, transform, target,
                      value.lowQuality);
        } else if constexpr (std::is_same_v<T, ImageNode>) {
          if (!value.pixels || value.pixels->width <= 0 || value.pixels->height <= 0) return;
          drawTexture(imageTexture(value.pixels), value.box, {0, 0, 1, 1}, transform, target,
                      value.lowQuality);
        } else if constexpr (std::is_same_v<T, SolidNode>) {
          drawSolid(value.rect, value.color, transform, target);
        } else if constexpr (std::is_same_v<T, AreaNode>) {
          drawArea(value, transform, target);
        } else if constexpr (std::is_same_v<T, PainterNode>) {
          // Painted at the scale it will be shown at, so that lines and text stay sharp.
          const double scale = dpr_ * transform.maxScale();
          const int width = static_cast<int>(std::ceil(value.box.width * scale));
          const int height = static_cast<int>(std::ceil(value.box.height * scale));
          if (width <= 0 || height <= 0 || !value.paint) return;
          cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
          cairo_t* cr = cairo_create(surface);
          // paint works in the node's logical units; the scale turns them into pixels.
          cairo_scale(cr, scale, scale);
          value.paint(cr, value.box.width, value.box.height);
          cairo_destroy(cr);
          // Cairo may hold back drawing, and asks for a flush before its memory is read directly.
          cairo_surface_flush(surface);
          // Cairo's premultiplied native-endian ARGB to RGBA bytes.
          const unsigned char* data = cairo_image_surface_get_data(surface);
          const int stride = cairo_image_surface_get_stride(surface);
          std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
          for (int y = 0; y < height; ++y) {
            // Rows are found by cairo's stride, which may be longer than width × 4; the copy is
            // packed without gaps, as makeTexture expects.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
              // Read as a whole number, so the shifts work in either byte order: 0x80402010 gives
              // red 0x40, green 0x20, blue 0x10 and alpha 0x80.
              const std::uint32_t p = row[x];
              std::uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
              out[0] = (p >> 16) & 0xff;
              out[1] = (p >> 8) & 0xff;
              out[2] = p & 0xff;
              out[3] = p >> 24;
            }
          }
          cairo_surface_destroy(surface);
          const unsigned texture = makeTexture(width, height, rgba.data());
          // Handed to draw, which deletes it at the end.
          painterTextures_.push_back(texture);
          drawTexture(texture, value.box, {0, 0, 1, 1}, transform, target, false);
        }
      },
      node->value);
}

}  // namespace tandrel
