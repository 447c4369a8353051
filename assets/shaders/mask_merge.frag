// The content's alpha times the matte's luma: the matte (image 1) is
// stretched over the filtered area; white keeps, black removes.
uniform sampler2D uImage1;

void main() {
  vec2 p = fragCoordTopLeft();
  vec4 content = childAt(p);
  vec4 matte = texture(uImage1, p / uSize);
  fragColor = content * dot(matte.rgb, vec3(0.299, 0.587, 0.114));
}
