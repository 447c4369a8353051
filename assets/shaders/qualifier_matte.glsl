// How much a straight colour belongs to a qualifier's hue, saturation and
// luma ranges: 1 inside all three, falling linearly to 0 over the softness
// outside (the hue's over softness · 180 degrees); invert > 0.5 gives 1
// minus that. The same key as the grade's CPU definition.

// 1 inside lo..hi, falling linearly to 0 over edge outside it; hard when
// edge is 0 or less.
float matteWindow(float v, float lo, float hi, float edge) {
  if (edge <= 0.0) return lo <= v && v <= hi ? 1.0 : 0.0;
  return min(clamp((v - lo) / edge + 1.0, 0.0, 1.0), clamp((hi - v) / edge + 1.0, 0.0, 1.0));
}

// Hue in degrees 0..360, saturation and lightness 0..1.
vec3 hslOf(vec3 c) {
  float hi = max(c.r, max(c.g, c.b));
  float lo = min(c.r, min(c.g, c.b));
  float l = (hi + lo) / 2.0;
  float d = hi - lo;
  if (d < 1e-6) return vec3(0.0, 0.0, l);
  float s = clamp(d / (1.0 - abs(2.0 * l - 1.0)), 0.0, 1.0);
  float h;
  if (hi == c.r) {
    h = mod((c.g - c.b) / d, 6.0) * 60.0;
  } else if (hi == c.g) {
    h = ((c.b - c.r) / d + 2.0) * 60.0;
  } else {
    h = ((c.r - c.g) / d + 4.0) * 60.0;
  }
  return vec3(h, s, l);
}

float qualifierMatte(vec3 c, float hue, float hueWidth, float softness, float satLow,
                     float satHigh, float lumLow, float lumHigh, float invert) {
  vec3 hsl = hslOf(c);
  float distance = mod(abs(hsl.x - hue), 360.0);
  if (distance > 180.0) distance = 360.0 - distance;
  float hueFactor =
      hueWidth >= 360.0 ? 1.0 : matteWindow(-distance, -hueWidth / 2.0, 0.0, softness * 180.0);
  float satFactor = matteWindow(hsl.y, satLow, satHigh, softness);
  float lumFactor = matteWindow(dot(c, vec3(0.2126, 0.7152, 0.0722)), lumLow, lumHigh, softness);
  float m = hueFactor * satFactor * lumFactor;
  return invert > 0.5 ? 1.0 - m : m;
}
