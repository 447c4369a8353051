// Skin beautify inside up to four feathered face discs, after the render's
// chain: an edge-keeping smoothing (spatial σ uF[3] device pixels, range σ
// 0.1) mixed in at uF[0], a gamma lift by the brighten level uF[1] (0..1),
// and values above 0.72 pulled down by the shine level uF[2]. uF[4] faces
// follow as (centre x, centre y, radius x, radius y) in fractions of the
// picture; a disc is whole within 0.6 of its radius and fades with a
// smoothstep to its rim.
uniform float uF[21];

vec3 straightAt(vec2 p) {
  vec4 c = childAt(p);
  return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

float faceMask(vec2 p) {
  float outside = 1.0;
  int faces = int(uF[4] + 0.5);
  for (int i = 0; i < 4; ++i) {
    if (i >= faces) break;
    vec2 centre = vec2(uF[5 + 4 * i], uF[6 + 4 * i]) * uSize;
    vec2 radius = vec2(uF[7 + 4 * i], uF[8 + 4 * i]) * uSize;
    if (radius.x < 0.003 * uSize.x || radius.y < 0.003 * uSize.y) continue;
    float t = clamp((1.0 - length((p - centre) / radius)) / 0.4, 0.0, 1.0);
    outside *= 1.0 - t * t * (3.0 - 2.0 * t);
  }
  return 1.0 - outside;
}

vec3 smoothed(vec2 p, vec3 centre) {
  float sigma = uF[3];
  vec3 sum = centre;
  float total = 1.0;
  // A 5 × 5 grid out to two σ.
  for (int j = -2; j <= 2; ++j) {
    for (int i = -2; i <= 2; ++i) {
      if (i == 0 && j == 0) continue;
      vec2 offset = vec2(float(i), float(j)) * sigma;
      vec3 s = straightAt(p + offset);
      vec3 d = s - centre;
      float w = exp(-dot(offset, offset) / (2.0 * sigma * sigma) - dot(d, d) / (2.0 * 0.01 * 3.0));
      sum += s * w;
      total += w;
    }
  }
  return sum / total;
}

void main() {
  vec2 p = fragCoordTopLeft();
  vec4 original = childAt(p);
  float mask = faceMask(p);
  if (mask <= 0.0 || original.a <= 0.0) {
    fragColor = original;
    return;
  }
  vec3 c = original.rgb / original.a;
  vec3 treated = c;
  if (uF[0] > 0.0 && uF[3] > 0.0) treated = mix(c, smoothed(p, c), uF[0]);
  treated = pow(clamp(treated, 0.0, 1.0), vec3(1.0 / (1.0 + uF[1] * 0.45)));
  vec3 over = max(treated - 0.72, 0.0) / 0.28;
  treated = clamp(treated - uF[2] * 0.14 * over * over, 0.0, 1.0);
  fragColor = vec4(mix(c, treated, mask) * original.a, original.a);
}
