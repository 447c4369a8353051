#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "fx/face_track.h"
#include "preview/preview_scene.h"

namespace tandrel {

// A fragment shader asset run as an image filter over its child: float i
// of the list reaches the shader as uF[i] (floats 0 and 1 of the contract
// are the filtered size, uSize), image j as sampler j + 1 with nearest
// sampling. Without a program (none loaded yet, a failed load, no shader
// support) the fallback shows, or the child unfiltered.
SceneNodePtr shaderView(std::string asset, std::vector<float> floats,
                        std::vector<std::shared_ptr<const ScenePixels>> samplers,
                        SceneNodePtr child, SceneNodePtr fallback = nullptr);

// The canvas's scale against the reel's output and the view's device
// pixels, shared by the wrappers below.
struct ShaderViewScale {
  double canvasWidth = 1;
  double outputWidth = 1;
  double devicePixelRatio = 1;
  double previewScale() const { return canvasWidth / outputWidth; }
  double inverseScale() const { return outputWidth / canvasWidth; }
};

SceneNodePtr toneShaderView(double shadows, double highlights, SceneNodePtr child);
SceneNodePtr pixelFxShaderView(double shiftA, double shiftB, double shift, double noise,
                               bool glitch, int frame, const ShaderViewScale& scale,
                               SceneNodePtr child, SceneNodePtr fallback);
SceneNodePtr effectFxShaderView(int mode, double a, double b, const ShaderViewScale& scale,
                                SceneNodePtr child, SceneNodePtr fallback = nullptr);
SceneNodePtr chromaKeyShaderView(double keyCb, double keyCr, double similarity, double blend,
                                 double texelScale, bool highResolution, int spill,
                                 const ShaderViewScale& scale, SceneNodePtr child);
// Content and matte both fill `box`; the shader sees them side by side (the
// matte moved right by the box's width) in an area of their own, and keeps
// the content where the matte is white. Without a program the content shows
// alone.
SceneNodePtr maskMergeShaderView(const CanvasRect& box, SceneNodePtr content, SceneNodePtr matte);
SceneNodePtr sharpenShaderView(double amount, const ShaderViewScale& scale, SceneNodePtr child);
SceneNodePtr shapeMaskShaderView(int shape, double x, double y, double width, double height,
                                 double angleDegrees, double feather, bool invert,
                                 SceneNodePtr child);
// Faces with centre and radii as canvas fractions. Only the first four count.
SceneNodePtr beautyShaderView(double smoothing, double levelB, double levelH, double radius,
                              std::span<const FaceEllipse> faces, const ShaderViewScale& scale,
                              SceneNodePtr child);

// Each shader asset with the number of floats its wrapper passes, whether
// its output at a pixel depends only on the child's pixels, not on distances
// in device pixels (so the pass looks the same drawn at any size), and
// whether it reads the child only at the pixel it writes.
struct ShaderAssetUse {
  const char* asset;
  int floats;
  bool perPixel = false;
  bool ownPixel = false;
};
extern const std::array<ShaderAssetUse, 10> kShaderViewAssets;

}  // namespace tandrel
