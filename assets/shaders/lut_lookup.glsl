// A baked LUT of n points a side, stored as an n² × n image: one n × n tile
// per blue step, red across, green down. Tetrahedral interpolation between
// the grid points, as the render's lut3d filter does by default.
vec3 lutEntry(sampler2D lut, int r, int g, int b, int n) {
  return texelFetch(lut, ivec2(r + n * b, g), 0).rgb;
}

vec3 lutLookup(sampler2D lut, vec3 c, float size) {
  int n = int(size + 0.5);
  vec3 s = clamp(c, 0.0, 1.0) * float(n - 1);
  vec3 f = floor(s);
  ivec3 i0 = ivec3(f);
  ivec3 i1 = min(i0 + 1, ivec3(n - 1));
  vec3 d = s - f;
  vec3 c000 = lutEntry(lut, i0.r, i0.g, i0.b, n);
  vec3 c111 = lutEntry(lut, i1.r, i1.g, i1.b, n);
  if (d.r > d.g) {
    if (d.g > d.b) {
      vec3 c100 = lutEntry(lut, i1.r, i0.g, i0.b, n);
      vec3 c110 = lutEntry(lut, i1.r, i1.g, i0.b, n);
      return (1.0 - d.r) * c000 + (d.r - d.g) * c100 + (d.g - d.b) * c110 + d.b * c111;
    }
    if (d.r > d.b) {
      vec3 c100 = lutEntry(lut, i1.r, i0.g, i0.b, n);
      vec3 c101 = lutEntry(lut, i1.r, i0.g, i1.b, n);
      return (1.0 - d.r) * c000 + (d.r - d.b) * c100 + (d.b - d.g) * c101 + d.g * c111;
    }
    vec3 c001 = lutEntry(lut, i0.r, i0.g, i1.b, n);
    vec3 c101 = lutEntry(lut, i1.r, i0.g, i1.b, n);
    return (1.0 - d.b) * c000 + (d.b - d.r) * c001 + (d.r - d.g) * c101 + d.g * c111;
  }
  if (d.b > d.g) {
    vec3 c001 = lutEntry(lut, i0.r, i0.g, i1.b, n);
    vec3 c011 = lutEntry(lut, i0.r, i1.g, i1.b, n);
    return (1.0 - d.b) * c000 + (d.b - d.g) * c001 + (d.g - d.r) * c011 + d.r * c111;
  }
  if (d.b > d.r) {
    vec3 c010 = lutEntry(lut, i0.r, i1.g, i0.b, n);
    vec3 c011 = lutEntry(lut, i0.r, i1.g, i1.b, n);
    return (1.0 - d.g) * c000 + (d.g - d.b) * c010 + (d.b - d.r) * c011 + d.r * c111;
  }
  vec3 c010 = lutEntry(lut, i0.r, i1.g, i0.b, n);
  vec3 c110 = lutEntry(lut, i1.r, i1.g, i0.b, n);
  return (1.0 - d.g) * c000 + (d.g - d.r) * c010 + (d.r - d.b) * c110 + d.b * c111;
}
