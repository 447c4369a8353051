// The bright parts that glow and halation spread: per channel
// max(0, (v − uF[0]) / (1 − uF[0])); for halation (uF[5] 1) their Rec. 709
// luma times the colour (uF[2], uF[3], uF[4]); times the strength uF[1], so
// that a screen blend of the blurred result equals the render's screen at
// that opacity.
uniform float uF[6];

void main() {
  vec4 s = childAt(fragCoordTopLeft());
  float inverse = s.a > 0.0 ? 1.0 / s.a : 0.0;
  vec3 c = clamp(s.rgb * inverse, 0.0, 1.0);
  vec3 bright = clamp((c - uF[0]) / max(1.0 - uF[0], 1e-6), 0.0, 1.0);
  if (uF[5] > 0.5) bright = dot(bright, vec3(0.2126, 0.7152, 0.0722)) * vec3(uF[2], uF[3], uF[4]);
  fragColor = vec4(bright * uF[1] * s.a, s.a);
}
