// A power window over the child, after the render's mask expression:
// uF[0] shape (0 rectangle, 1 ellipse, 2 line: the half above it), centre
// uF[1], uF[2] and half size uF[3], uF[4] as fractions of the width and
// height, turned by uF[5] radians, feather uF[6] in heights of the picture,
// uF[7] 1 to invert. Distances are in picture heights.
uniform float uF[8];

#include "window_mask.glsl"

void main() {
  vec2 p = fragCoordTopLeft();
  float inside = windowMask(p - 0.5, uSize, uF[0], uF[1], uF[2], uF[3], uF[4], uF[5], uF[6], uF[7]);
  fragColor = childAt(p) * inside;
}
