// A power window over the child, after the render's mask expression:
// uF[0] shape (0 rectangle, 1 ellipse, 2 line: the half above it), centre
// uF[1], uF[2] and half size uF[3], uF[4] as fractions of the width and
// height, turned by uF[5] radians, feather uF[6] in heights of the picture,
// uF[7] 1 to invert. Distances are in picture heights.
uniform float uF[8];

void main() {
  vec2 p = fragCoordTopLeft() - 0.5;
  float w = uSize.x;
  float h = uSize.y;
  vec2 d0 = (p - vec2(uF[1], uF[2]) * uSize) / h;
  float c = cos(uF[5]);
  float s = sin(uF[5]);
  float u = d0.x * c + d0.y * s;
  float v = -d0.x * s + d0.y * c;
  float hw = uF[3] * w / h;
  float hh = uF[4];
  int shape = int(uF[0] + 0.5);
  float d;
  if (shape == 0) {
    d = max(abs(u) - hw, abs(v) - hh);
  } else if (shape == 1) {
    d = (length(vec2(u / hw, v / hh)) - 1.0) * min(hw, hh);
  } else {
    d = v;
  }
  float inside = uF[6] > 0.0 ? clamp(0.5 - d / (uF[6] * min(w / h, 1.0)), 0.0, 1.0)
                             : (d <= 0.0 ? 1.0 : 0.0);
  if (uF[7] > 0.5) inside = 1.0 - inside;
  fragColor = childAt(fragCoordTopLeft()) * inside;
}
