// Film grain: grey 128 plus Gaussian noise of deviation uF[0] / √3 levels
// of 255 (uF[0] the render's noise strength), one value per cell of uF[1]
// device pixels, new for each frame uF[2], laid over the picture with the
// overlay blend (keyed on the picture).
uniform float uF[3];

uint grainHash(uint x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

float grainUniform(uint seed) { return (float(grainHash(seed) >> 8) + 0.5) / 16777216.0; }

void main() {
  vec2 p = fragCoordTopLeft();
  vec4 s = childAt(p);
  float inverse = s.a > 0.0 ? 1.0 / s.a : 0.0;
  vec3 c = clamp(s.rgb * inverse, 0.0, 1.0);
  uvec2 cell = uvec2(max(floor(p / max(uF[1], 1.0)), 0.0));
  uint seed = grainHash(cell.x * 0x9e3779b9u ^ grainHash(cell.y + 0x85ebca6bu * uint(uF[2])));
  float u1 = grainUniform(seed);
  float u2 = grainUniform(seed ^ 0x68e31da4u);
  float gauss = sqrt(-2.0 * log(u1)) * cos(6.28318530718 * u2);
  float n = clamp(floor(128.0 + gauss * uF[0] / sqrt(3.0)), 0.0, 255.0) / 255.0;
  vec3 low = 2.0 * c * n;
  vec3 high = 1.0 - 2.0 * (1.0 - c) * (1.0 - n);
  vec3 graded = mix(high, low, vec3(lessThan(c, vec3(128.0 / 255.0))));
  fragColor = vec4(clamp(graded, 0.0, 1.0) * s.a, s.a);
}
