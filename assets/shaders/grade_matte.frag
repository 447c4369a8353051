// An effect node's output faded by the node's opacity (uF[0]) and, when
// uF[1] is 1, its window (shape, feather, invert, centre x and y, half width
// and height, angle in radians).
uniform float uF[10];

#include "window_mask.glsl"

void main() {
  vec2 p = fragCoordTopLeft();
  float m = uF[0];
  if (uF[1] > 0.5) {
    m *= windowMask(p - 0.5, uSize, uF[2], uF[5], uF[6], uF[7], uF[8], uF[9], uF[3], uF[4]);
  }
  fragColor = childAt(p) * m;
}
