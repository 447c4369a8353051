/*
 * Turns the parameters of each shader effect into a scene node that filters a child picture
 * through a shader asset. The wrappers all end in shaderView, which only packs its arguments into
 * a ShaderPassNode. The position of a value in a wrapper's list is its index in uF, so the order
 * and length of the lists must stay in step with the shader and with the table of assets. Values
 * that depend on the drawn size are converted through ShaderViewScale on the way in.
 */
#include "preview/shader_views.h"

#include <algorithm>
#include <numbers>

namespace tandrel {

// A count here has to equal the length of the list its wrapper builds, for example 5 + 4 * 4 = 21
// for beauty. Left-out flags are false. mask_merge is perPixel but not ownPixel, because it also
// reads the matte one box width away from the pixel it writes.
const std::array<ShaderAssetUse, 10> kShaderViewAssets{{
    {"shaders/tone.frag", 2, true, true},
    {"shaders/pixel_fx.frag", 7},
    {"shaders/effect_fx.frag", 4},
    {"shaders/chroma_key.frag", 7},
    {"shaders/mask_merge.frag", 0, true},
    {"shaders/sharpen.frag", 2},
    {"shaders/shape_mask.frag", 8},
    {"shaders/beauty.frag", 21},
    {"shaders/lut.frag", 1, true, true},
    {"shaders/grade_node.frag", 21, true, true},
}};

SceneNodePtr shaderView(std::string asset, std::vector<float> floats,
                        std::vector<std::shared_ptr<const ScenePixels>> samplers,
                        SceneNodePtr child, SceneNodePtr fallback) {
  return sceneNode(ShaderPassNode{std::move(asset), std::move(floats), std::move(samplers),
                                  std::move(child), std::move(fallback)});
}

namespace {

// The float lists are brace-initialised, where an implicit narrowing from double or int does not
// compile, so values pass through here.
float f(double value) { return static_cast<float>(value); }

}  // namespace

SceneNodePtr toneShaderView(double shadows, double highlights, SceneNodePtr child) {
  return shaderView("shaders/tone.frag", {f(shadows), f(highlights)}, {}, std::move(child));
}

SceneNodePtr pixelFxShaderView(double shiftA, double shiftB, double shift, double noise,
                               bool glitch, int frame, const ShaderViewScale& scale,
                               SceneNodePtr child, SceneNodePtr fallback) {
  // The fourth float is device pixels per output pixel: a canvas of 540 for an output of 1080 at a
  // pixel ratio of 2 gives 2 / 2 = 1.
  return shaderView(
      "shaders/pixel_fx.frag",
      {f(shiftA), f(shiftB), f(shift), f(scale.devicePixelRatio / scale.inverseScale()), f(noise),
       glitch ? 1.0f : 0.0f, f(frame)},
      {}, std::move(child), std::move(fallback));
}

SceneNodePtr effectFxShaderView(int mode, double a, double b, const ShaderViewScale& scale,
                                SceneNodePtr child, SceneNodePtr fallback) {
  return shaderView("shaders/effect_fx.frag",
                    {f(mode), f(a), f(b), f(scale.devicePixelRatio / scale.inverseScale())}, {},
                    std::move(child), std::move(fallback));
}

SceneNodePtr chromaKeyShaderView(double keyCb, double keyCr, double similarity, double blend,
                                 double texelScale, bool highResolution, int spill,
                                 const ShaderViewScale& scale, SceneNodePtr child) {
  return shaderView(
      "shaders/chroma_key.frag",
      {f(keyCb), f(keyCr), f(similarity), f(blend), f(texelScale * scale.devicePixelRatio),
       highResolution ? 1.0f : 0.0f, f(spill)},
      {}, std::move(child));
}

SceneNodePtr maskMergeShaderView(const CanvasRect& box, SceneNodePtr content, SceneNodePtr matte) {
  // The content is copied, not moved, because it is used twice: in the row the shader reads and as
  // the fallback. For a box 200 wide the matte moves right by 200 and the area becomes 400 wide.
  SceneNodePtr row =
      sceneNode(StackNode{{content, sceneNode(TransformNode{SceneAffine::translation(box.width, 0),
                                                            std::move(matte)})}});
  return sceneNode(
      AreaNode{{box.left, box.top, 2 * box.width, box.height},
               shaderView("shaders/mask_merge.frag", {}, {}, std::move(row), content)});
}

SceneNodePtr sharpenShaderView(double amount, const ShaderViewScale& scale, SceneNodePtr child) {
  return shaderView("shaders/sharpen.frag",
                    {f(amount), f(scale.previewScale() * scale.devicePixelRatio)}, {},
                    std::move(child));
}

SceneNodePtr shapeMaskShaderView(int shape, double x, double y, double width, double height,
                                 double angleDegrees, double feather, bool invert,
                                 SceneNodePtr child) {
  // The size goes over as half extents and the angle in radians, so a width of 300 becomes 150 and
  // 90 degrees about 1.571.
  return shaderView("shaders/shape_mask.frag",
                    {f(shape), f(x), f(y), f(width / 2), f(height / 2),
                     f(angleDegrees * std::numbers::pi / 180), f(feather), invert ? 1.0f : 0.0f},
                    {}, std::move(child));
}

SceneNodePtr beautyShaderView(double smoothing, double levelB, double levelH, double radius,
                              std::span<const FaceEllipse> faces, const ShaderViewScale& scale,
                              SceneNodePtr child) {
  const size_t count = std::min<size_t>(faces.size(), 4);
  std::vector<float> floats{f(smoothing), f(levelB), f(levelH), f(radius * scale.devicePixelRatio),
                            f(static_cast<double>(count))};
  // Unused slots are filled with zeros to keep the list at 21 floats. With two faces, floats 5 to
  // 12 hold them, 13 to 20 are zero and float 4 says 2.
  for (size_t i = 0; i < 4; ++i) {
    const FaceEllipse face = i < count ? faces[i] : FaceEllipse{0, 0, 0, 0};
    floats.insert(floats.end(), {f(face.cx), f(face.cy), f(face.rx), f(face.ry)});
  }
  return shaderView("shaders/beauty.frag", std::move(floats), {}, std::move(child));
}

}  // namespace tandrel
