// One colour pass of a grade: its baked LUT (uImage1, uF[0] points a side)
// over the straight colour of each pixel; alpha is kept.
uniform float uF[1];
uniform sampler2D uImage1;

#include "lut_lookup.glsl"

void main() {
  vec4 p = childAt(fragCoordTopLeft());
  float inverse = p.a > 0.0 ? 1.0 / p.a : 0.0;
  fragColor = vec4(lutLookup(uImage1, p.rgb * inverse, uF[0]) * p.a, p.a);
}
