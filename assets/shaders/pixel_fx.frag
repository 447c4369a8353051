// RGB shift with frame-seeded noise, after the render's "rgbashift" and
// "noise" filters. Floats: red's horizontal shift, green's vertical shift,
// blue's horizontal shift (all in output pixels; a channel at x shows the
// picture at x − shift, edges held), device pixels per output pixel, the
// noise strength in 8-bit steps, 1 for the glitch look (noise that clusters
// near zero) else 0 (uniform noise), and the frame number that seeds it.
uniform float uF[7];

vec3 straightAt(vec2 p) {
  vec4 c = childAt(p);
  return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

// A well-mixed integer hash of a grain cell and the frame, 0..1.
float grain(uvec3 v) {
  v = v * 1664525u + 1013904223u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  v ^= v >> 16u;
  v.x += v.y * v.z;
  return float(v.x & 0xffffu) / 65535.0;
}

void main() {
  vec2 p = fragCoordTopLeft();
  float scale = max(uF[3], 1e-3);
  vec4 centre = childAt(p);
  vec3 c = vec3(straightAt(p - vec2(uF[0] * scale, 0.0)).r,
                straightAt(p - vec2(0.0, uF[1] * scale)).g,
                straightAt(p - vec2(uF[2] * scale, 0.0)).b);
  uvec3 cell = uvec3(uvec2(max(floor(p / scale), 0.0)), uint(max(uF[6], 0.0)));
  float u1 = grain(cell);
  float u2 = grain(cell + uvec3(0u, 0u, 7919u));
  float n = uF[5] > 0.5 ? (u1 + u2 - 1.0) : (2.0 * u1 - 1.0);
  c = clamp(c + n * uF[4] / 255.0, 0.0, 1.0);
  fragColor = vec4(c * centre.a, centre.a);
}
