// Shadows and highlights: on each straight channel x in 0..1,
// x + 0.25 (S · 4x(1 − x)³ + L · 4x³(1 − x)), clipped, in whole steps of
// 1/255 like the render's 8-bit lookup table.
uniform float uF[2];

void main() {
  vec4 p = childAt(fragCoordTopLeft());
  // Without branches: a CPU renderer runs every path of a branch anyway.
  float inverse = p.a > 0.0 ? 1.0 / p.a : 0.0;
  vec3 x = floor(p.rgb * inverse * 255.0 + 0.5) / 255.0;
  vec3 r = 1.0 - x;
  // Products rather than pow(): exact, and cheaper.
  vec3 y = x + (uF[0] * x * r * r * r + uF[1] * x * x * x * r);
  y = floor(clamp(255.0 * y, 0.0, 255.0) + 1e-4) / 255.0;
  fragColor = vec4(y * p.a, p.a);
}
