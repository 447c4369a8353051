// The power window's coverage at p (pixel indices from the top left, as the
// render's X and Y) of a picture of the given size, after the render's mask
// expression: shape 0 rectangle, 1 ellipse, 2 line (the half above it);
// centre (cx, cy) and half size (halfW, halfH) as fractions of the width
// and height, turned by angle radians, feather in heights of the picture,
// invert > 0.5 to invert. Distances are in picture heights.
float windowMask(vec2 p, vec2 size, float shape, float cx, float cy, float halfW, float halfH,
                 float angle, float feather, float invert) {
  float w = size.x;
  float h = size.y;
  vec2 d0 = (p - vec2(cx, cy) * size) / h;
  float c = cos(angle);
  float s = sin(angle);
  float u = d0.x * c + d0.y * s;
  float v = -d0.x * s + d0.y * c;
  float hw = halfW * w / h;
  float hh = halfH;
  int kind = int(shape + 0.5);
  float d;
  if (kind == 0) {
    d = max(abs(u) - hw, abs(v) - hh);
  } else if (kind == 1) {
    d = (length(vec2(u / hw, v / hh)) - 1.0) * min(hw, hh);
  } else {
    d = v;
  }
  float inside = feather > 0.0 ? clamp(0.5 - d / (feather * min(w / h, 1.0)), 0.0, 1.0)
                               : (d <= 0.0 ? 1.0 : 0.0);
  return invert > 0.5 ? 1.0 - inside : inside;
}
