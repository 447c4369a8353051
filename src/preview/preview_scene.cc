/*
 * Does the arithmetic behind drawing a scene: colours, affine maps, where a video lands in its box
 * and how large its texture has to be. Placement and texture size share one scale rule, so they
 * agree on the fit. A walk down the node tree multiplies up the scales above each video and
 * reports its box in device pixels, the unit the texture size is worked out in.
 */
#include "preview/preview_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tandrel {

SceneColor sceneColorOfArgb(int64_t argb) {
  const auto channel = [argb](int shift) {
    // The mask drops everything above the byte, so a sign-extended negative value reads like its
    // unsigned form. 0x80FF0000 gives r = 1, g = b = 0 and a = 128/255.
    return static_cast<float>((static_cast<uint64_t>(argb) >> shift) & 0xff) / 255.0f;
  };
  return {channel(16), channel(8), channel(0), channel(24)};
}

SceneAffine SceneAffine::rotation(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

// The order matters: scaling(2, 2) * translation(3, 0) moves by 6, the reverse by 3.
SceneAffine SceneAffine::operator*(const SceneAffine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

double SceneAffine::maxScale() const {
  // The largest singular value of the linear part.
  const double s1 = a * a + b * b + c * c + d * d;
  // s1 is the sum of the squared singular values and det their signed product, which is enough to
  // solve for the larger. Scaling by (3, 2) gives s1 = 13, det = 6, root = 5 and the result 3.
  const double det = a * d - b * c;
  // For a pure rotation the difference is zero in theory, and rounding may push it just below; the
  // max keeps sqrt from returning NaN.
  const double root = std::sqrt(std::max(0.0, s1 * s1 - 4 * det * det));
  return std::sqrt((s1 + root) / 2);
}

namespace {

// The factor from video pixels to box pixels under the fit (fill: the larger
// of the two axes, so neither loses detail).
double fitScale(VideoFit fit, double boxWidth, double boxHeight, int videoWidth, int videoHeight) {
  // Divides by the video size, so callers must rule out sizes below 1 first.
  const double sx = boxWidth / videoWidth;
  const double sy = boxHeight / videoHeight;
  return fit == VideoFit::contain ? std::min(sx, sy) : std::max(sx, sy);
}

}  // namespace

VideoPlacement placeVideo(VideoFit fit, const CanvasRect& box, int videoWidth, int videoHeight) {
  // An unknown video size is treated like fill: the whole picture over the whole box.
  if (fit == VideoFit::fill || videoWidth <= 0 || videoHeight <= 0) return {box};
  const double scale = fitScale(fit, box.width, box.height, videoWidth, videoHeight);
  const double w = videoWidth * scale;
  const double h = videoHeight * scale;
  if (fit == VideoFit::contain) {
    // A 1920 × 1080 video in a 1080 × 1920 box scales by 0.5625 to 1080 × 607.5 and starts 656.25
    // below the top of the box.
    return {{box.left + (box.width - w) / 2, box.top + (box.height - h) / 2, w, h}};
  }
  // Cover: the whole box, showing the centre part of the picture.
  const double sw = box.width / w;
  // For the same video and box the scale is 1.778, so sw is about 0.316, sh is 1 and the source
  // starts at about 0.342 from the left.
  const double sh = box.height / h;
  return {box, {(1 - sw) / 2, (1 - sh) / 2, sw, sh}};
}

TextureSize videoTextureSize(VideoFit fit, double boxWidth, double boxHeight, int videoWidth,
                             int videoHeight) {
  if (videoWidth <= 0 || videoHeight <= 0) return {1, 1};
  // The cap at 1 avoids a texture with more pixels than the video has. 1920 × 1080 contained in
  // 400 × 400 gives 400 × 225.
  const double scale = std::min(1.0, fitScale(fit, boxWidth, boxHeight, videoWidth, videoHeight));
  return {std::max(1, static_cast<int>(std::lround(videoWidth * scale))),
          std::max(1, static_cast<int>(std::lround(videoHeight * scale)))};
}

namespace {

void collectVideoUses(const SceneNodePtr& node, double scale, std::vector<SceneVideoUse>& uses) {
  if (!node) return;
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, StackNode>) {
          for (const auto& child : value.children) collectVideoUses(child, scale, uses);
        } else if constexpr (std::is_same_v<T, TransformNode>) {
          // Multiplying the largest stretches of nested maps gives an upper bound for the combined
          // map, so the reported box is not too small.
          collectVideoUses(value.child, scale * value.transform.maxScale(), uses);
        } else if constexpr (std::is_same_v<T, ShaderPassNode>) {
          // Either branch may be the one drawn, so both are gathered; a null fallback ends at the
          // check on top.
          collectVideoUses(value.child, scale, uses);
          collectVideoUses(value.fallback, scale, uses);
        } else if constexpr (std::is_same_v<T, VideoNode>) {
          uses.push_back(
              {value.output, value.fit, value.box.width * scale, value.box.height * scale});
        } else if constexpr (requires { value.child; }) {
          // Catches the other wrappers with a single child; nodes without one add nothing.
          collectVideoUses(value.child, scale, uses);
        }
      },
      node->value);
}

}  // namespace

// An output used by two nodes is listed twice, and a null root gives an empty list.
std::vector<SceneVideoUse> sceneVideoUses(const SceneNodePtr& root, double devicePixelRatio) {
  std::vector<SceneVideoUse> uses;
  collectVideoUses(root, devicePixelRatio, uses);
  return uses;
}

}  // namespace tandrel
