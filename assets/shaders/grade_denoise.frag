// Edge-keeping smoothing after the render's nlmeans: each pixel becomes the
// mean of its 7 × 7 neighbourhood (spacing uF[1] device pixels), each
// neighbour weighted by exp(−49 · d² / h²), d² the mean squared colour
// difference in levels of 255 and h = 10 · (9 · uF[0] + 1) as the render's
// strength gives: nlmeans weighs the summed difference of 7 × 7 patches,
// here stood for by 49 times the pixel's own.
uniform float uF[2];

void main() {
  vec2 p = fragCoordTopLeft();
  vec4 centre = childAt(p);
  float step = max(uF[1], 1.0);
  float h = 10.0 * (9.0 * clamp(uF[0], 0.0, 1.0) + 1.0) / 255.0;
  float scale = 49.0 / (3.0 * h * h);
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      vec4 s = childAt(p + vec2(float(dx), float(dy)) * step);
      vec4 d = s - centre;
      float w = exp(-dot(d.rgb, d.rgb) * scale);
      sum += s * w;
      total += w;
    }
  }
  fragColor = sum / total;
}
