// The child is a row of two equal halves: the content on the left, its matte
// on the right. The left half keeps the content times the matte's luma
// (white keeps, black removes); the right half is left empty.
void main() {
  vec2 p = fragCoordTopLeft();
  float mid = uSize.x * 0.5;
  if (p.x >= mid) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 matte = childAt(p + vec2(mid, 0.0));
  fragColor = childAt(p) * dot(matte.rgb, vec3(0.299, 0.587, 0.114));
}
