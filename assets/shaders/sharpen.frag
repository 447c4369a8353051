// Unsharp mask on luma over 5 × 5 pixels, as the render's "unsharp" does on
// the BT.709 luma of the picture:
// luma + amount · (luma − blur), the blur weighting its neighbourhood
// binomially (1 4 6 4 1 on each axis, as that filter's cascaded sums do).
// uF[1] is the spacing of the neighbourhood in device pixels (the preview's
// scale).
uniform float uF[2];

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void main() {
  vec2 p = fragCoordTopLeft();
  vec4 centre = childAt(p);
  if (centre.a <= 0.0) {
    fragColor = vec4(0.0);
    return;
  }
  float step = max(uF[1], 1.0);
  float weights[5] = float[5](1.0, 4.0, 6.0, 4.0, 1.0);
  float sum = 0.0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      vec4 s = childAt(p + vec2(float(dx), float(dy)) * step);
      float y = s.a > 0.0 ? luma(s.rgb) / s.a : 0.0;
      sum += weights[dx + 2] * weights[dy + 2] * y;
    }
  }
  vec3 c = centre.rgb / centre.a;
  float y = luma(c);
  // The render's luma is 8-bit limited range: codes 0..255 hold
  // -16/219..239/219 and the sharpened luma is cut there.
  float sharpened = clamp(y + uF[0] * (y - sum / 256.0), -16.0 / 219.0, 239.0 / 219.0);
  vec3 outColor = clamp(c + (sharpened - y), 0.0, 1.0);
  fragColor = vec4(outColor * centre.a, centre.a);
}
