// Chroma key after the render's "chromakey" and "despill" filters. The key
// colour's Cb and Cr (uF[0], uF[1]) are full-range 0..255; the picture's
// chroma is taken as the render sees it after its conversion to
// limited-range YUV. A pixel's distance is the mean over 3 × 3 samples
// uF[4] device pixels apart; alpha rises from 0 at similarity uF[2] over
// blend uF[3]. uF[5] (a high-resolution source) needs nothing further: the
// spacing already follows the source's chroma grid. uF[6]: 0 no spill
// suppression, 1 green, 2 blue; as the render's default despill does, the
// spill is taken off the green channel in both cases.
uniform float uF[7];

vec4 straight(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }

vec2 chromaAt(vec2 p) {
  vec3 c = straight(childAt(p)).rgb * 255.0;
  float cb = -0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
  float cr = 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
  return floor(128.0 + vec2(cb, cr) * (224.0 / 255.0) + 0.5);
}

void main() {
  vec2 p = fragCoordTopLeft();
  vec4 c = straight(childAt(p));
  float spacing = max(uF[4], 1.0);
  float diff = 0.0;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      vec2 d = chromaAt(p + vec2(float(i), float(j)) * spacing) - vec2(uF[0], uF[1]);
      diff += sqrt(dot(d, d) / (255.0 * 255.0 * 2.0));
    }
  }
  diff /= 9.0;
  float key = uF[3] > 0.0001 ? clamp((diff - uF[2]) / uF[3], 0.0, 1.0)
                             : (diff > uF[2] ? 1.0 : 0.0);
  float alpha = floor(key * 255.0) / 255.0 * c.a;
  vec3 rgb = c.rgb;
  if (uF[6] > 0.5) {
    float spill = uF[6] > 1.5 ? max(rgb.b - 0.5 * (rgb.r + rgb.g), 0.0)
                              : max(rgb.g - 0.5 * (rgb.r + rgb.b), 0.0);
    rgb.g = max(rgb.g - spill, 0.0);
  }
  fragColor = vec4(rgb * alpha, alpha);
}
