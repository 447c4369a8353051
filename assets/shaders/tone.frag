// Shadows and highlights: on each straight channel x in 0..1,
// x + 0.25 (S · 4x(1 − x)³ + L · 4x³(1 − x)), clipped, in whole steps of
// 1/255 like the render's 8-bit lookup table.
uniform float uF[2];

void main() {
  vec4 p = childAt(fragCoordTopLeft());
  if (p.a <= 0.0) {
    fragColor = vec4(0.0);
    return;
  }
  vec3 x = floor(p.rgb / p.a * 255.0 + 0.5) / 255.0;
  vec3 y = x + 0.25 * (uF[0] * 4.0 * x * pow(1.0 - x, vec3(3.0)) +
                       uF[1] * 4.0 * pow(x, vec3(3.0)) * (1.0 - x));
  y = floor(clamp(255.0 * y, 0.0, 255.0) + 1e-4) / 255.0;
  fragColor = vec4(y * p.a, p.a);
}
