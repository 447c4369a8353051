#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/preview_scene.h"
#include "preview/shader_pool.h"

namespace tandrel {

class GlProgram;
class ShaderProgramCache;

// A video's current picture: a texture of the GL context (rows top first,
// premultiplied), or none while the video has no frame.
struct SceneVideoTexture {
  unsigned texture = 0;
  int width = 0;
  int height = 0;
};

// Draws a preview scene with OpenGL 3.3 core or OpenGL ES 3.0. Offscreen
// children (opacity groups, colour matrices, blurs, blend boxes, clips,
// masks and shader passes) are drawn into premultiplied RGBA8 framebuffers of
// the target's size in device pixels and composited back. Everything is
// premultiplied. The renderer belongs to one GL context, which must be
// current in every call including destruction.
class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // The texture of each video output; a video without one draws nothing
  // (its black fill still shows).
  std::function<SceneVideoTexture(VideoOutput*)> videoTexture;

  // Clears the framebuffer to transparent and draws root over it.
  void draw(const SceneNodePtr& root, unsigned framebuffer, int width, int height,
            double devicePixelRatio);

  // Whether the asset's program compiles in the pool (compiled once).
  bool hasShaderProgram(ShaderPool pool, const std::string& asset);
  // Compiles the program pictures and videos are drawn with. A context's
  // first program costs many times a later one on a software renderer, so
  // a view may pay that apart from its first frame. Throws
  // std::runtime_error when it does not compile.
  void compilePictureProgram();

 private:
  struct Layer;
  struct Target;

  void drawNode(const SceneNodePtr& node, const SceneAffine& transform, const Target& target);
  // Draws node into a fresh layer of the target's size.
  Layer& drawLayer(const SceneNodePtr& node, const SceneAffine& transform, const Target& target);
  // A free layer of the target's size, its pixels left as they are: for
  // a caller that replaces them all.
  Layer& scratchLayer(const Target& target);
  void releaseLayer(Layer& layer);
  void drawArea(const AreaNode& node, const SceneAffine& transform, const Target& target);
  // Draws a single leaf (under transforms and fades) at the opacity, with
  // no layer; false, drawing nothing, for anything else.
  bool drawFaded(const SceneNodePtr& node, const SceneAffine& transform, const Target& target,
                 double opacity);
  // The transform the area's child is drawn with straight into the target,
  // when the area's layer would be the target pixel for pixel.
  std::optional<SceneAffine> areaAsTarget(const AreaNode& node, const SceneAffine& transform,
                                          const Target& target) const;
  // The colour matrices at the top of a subtree (innermost first, at most
  // kMaxChainedMatrices), through areas that are the target, and the node
  // beneath them with its transform.
  struct MatrixChain {
    std::vector<std::array<float, 20>> matrices;
    SceneNodePtr child;
    SceneAffine transform;
  };
  MatrixChain peelMatrices(const SceneNodePtr& node, const SceneAffine& transform,
                           const Target& target) const;
  void drawTexture(unsigned texture, const CanvasRect& rect, const CanvasRect& source,
                   const SceneAffine& transform, const Target& target, bool nearest,
                   float opacity = 1);
  void drawSolid(const CanvasRect& rect, const SceneColor& color, const SceneAffine& transform,
                 const Target& target);
  // Runs a filter program over a whole layer into the target, blended
  // premultiplied over it unless blending is off.
  void composite(GlProgram& program, const Layer& layer, const Target& target,
                 const std::function<void()>& setUniforms, bool blend = true,
                 const CanvasRect* clip = nullptr, const SceneAffine* clipTransform = nullptr);
  // Draws the blurred child over the target; larger blurs run on a shrunk
  // copy, stretched back with linear filtering.
  void drawBlur(const BlurNode& node, const SceneAffine& transform, const Target& target);
  // One direction of a Gaussian of σ pixels over the whole layer, into a
  // target of the layer's size.
  void blurPass(const Layer& from, const Target& to, bool vertical, double sigma, bool blend);
  void setGradientUniforms(const GradientMaskNode& mask, const SceneAffine& transform,
                           int targetHeight);
  unsigned imageTexture(const std::shared_ptr<const ScenePixels>& pixels);
  // A video's picture and where it lands; no texture while it has no frame.
  std::pair<SceneVideoTexture, VideoPlacement> videoPicture(const VideoNode& video) const;
  // A picture that fills the whole target, which a shader can sample in
  // place of a layer of its child: its texture, its filtering and the map
  // from top-left device pixels to its texture coordinates.
  struct DirectChild {
    unsigned texture = 0;
    bool nearest = false;
    std::array<float, 4> map{};
  };
  std::optional<DirectChild> directChild(const SceneNodePtr& child, const SceneAffine& transform,
                                         const Target& target);
  // The target cut to the pixels of rect (device pixels, top-left origin)
  // and to its own cut; none when no pixel is left.
  static std::optional<Target> scissorWithin(const CanvasRect& rect, const Target& target);
  // Targets are cleared lazily: the first drawing into one that covers it
  // whole replaces its pixels (the caller draws without blending, and true
  // is returned); any other first drawing clears it first. A target with a
  // cut is cleared whole. Sets the scissor test to the target's cut.
  bool beginDrawing(const Target& target, bool coversTarget);
  std::unique_ptr<GlProgram> makeFilter(const std::string& body);
  // False when the shader cannot run; the caller then draws the fallback.
  bool runShader(const ShaderPassNode& pass, const SceneAffine& transform, const Target& target);

  GlProgram& texturedProgram();
  GlProgram& solidProgram();
  GlProgram& layerCopyProgram();
  GlProgram& gradientMaskProgram();
  GlProgram& blendProgram();

  std::unique_ptr<GlProgram> textured_;
  std::unique_ptr<GlProgram> solid_;
  std::unique_ptr<GlProgram> layerCopy_;
  std::unique_ptr<GlProgram> gradientMask_;
  std::unique_ptr<GlProgram> blend_;
  std::map<int, std::unique_ptr<GlProgram>> blurPrograms_;    // by read count
  std::map<int, std::unique_ptr<GlProgram>> matrixPrograms_;  // by matrix count
  ShaderProgramCache& shaders(ShaderPool pool);

  std::shared_ptr<ShaderProgramCache> shaders_;
  std::shared_ptr<ShaderProgramCache> gradeShaders_;
  unsigned vertexArray_ = 0;
  unsigned backdrop_ = 0;
  int backdropWidth_ = 0;
  int backdropHeight_ = 0;
  double dpr_ = 1;
  std::vector<std::unique_ptr<Layer>> layers_;
  struct CachedImage {
    std::shared_ptr<const ScenePixels> pixels;
    unsigned texture = 0;
    bool used = false;
  };
  std::map<const ScenePixels*, CachedImage> images_;
  std::vector<unsigned> painterTextures_;
  std::vector<unsigned> uncleared_;  // framebuffers not drawn into yet
};

}  // namespace tandrel
