// A masked colour node of a grade: its baked LUT (uImage1, uF[0] points a
// side) mixed into the picture by the node's matte, the product of its
// window (uF[2] present, then shape, feather, invert, centre x and y, half
// width and height, angle in radians) and its qualifier (uF[11] present,
// then hue, hue width, softness, saturation and luminance ranges, invert).
// uF[20] 1 shows the matte itself in grey.
uniform float uF[21];
uniform sampler2D uImage1;

#include "lut_lookup.glsl"
#include "window_mask.glsl"
#include "qualifier_matte.glsl"

void main() {
  vec2 p = fragCoordTopLeft();
  vec4 s = childAt(p);
  float inverse = s.a > 0.0 ? 1.0 / s.a : 0.0;
  vec3 c = clamp(s.rgb * inverse, 0.0, 1.0);
  float m = 1.0;
  if (uF[2] > 0.5) {
    m *= windowMask(p - 0.5, uSize, uF[3], uF[6], uF[7], uF[8], uF[9], uF[10], uF[4], uF[5]);
  }
  if (uF[11] > 0.5) {
    m *= qualifierMatte(c, uF[12], uF[13], uF[14], uF[15], uF[16], uF[17], uF[18], uF[19]);
  }
  vec3 graded = uF[20] > 0.5 ? vec3(m) : mix(c, lutLookup(uImage1, c, uF[0]), m);
  fragColor = vec4(graded * s.a, s.a);
}
