// Four looks of the render's effect filters, chosen by uF[0]:
//   0 posterize: "lutrgb" floor(v·n/256)·255/(n − 1), n = uF[1] levels;
//   1 pixelate: "pixelize", the mean of uF[1] × uF[1] output-pixel blocks;
//   2 fisheye: "lenscorrection" with k1 = uF[1], k2 = uF[2], bilinear, black
//     outside the picture;
//   3 sketch: "sobel" of limited-range luma scaled by uF[1], shown inverted
//     in grey like "lutyuv=y='clip(235-val,16,235)':u=128:v=128".
// uF[3] is device pixels per output pixel.
uniform float uF[4];

vec4 straight(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }

vec4 premultiplied(vec3 rgb, float a) { return vec4(rgb * a, a); }

// The child at a pixel index (0-based, top-left origin), edges held.
vec4 texel(vec2 index) { return childAt(clamp(index, vec2(0.0), uSize - 1.0) + 0.5); }

vec4 posterize(vec2 p) {
  vec4 c = straight(childAt(p));
  float n = max(floor(uF[1] + 0.5), 2.0);
  vec3 v = floor(c.rgb * 255.0 + 0.5);
  vec3 y = floor(floor(v * n / 256.0) * 255.0 / (n - 1.0) + 1e-4);
  return premultiplied(clamp(y / 255.0, 0.0, 1.0), c.a);
}

vec4 pixelate(vec2 p) {
  float block = max(uF[1] * uF[3], 1.0);
  vec2 origin = floor(p / block) * block;
  vec2 size = min(origin + block, uSize) - origin;
  // At most 8 × 8 samples spread over the block.
  vec2 steps = min(ceil(size), vec2(8.0));
  vec4 sum = vec4(0.0);
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) {
      if (float(i) < steps.x && float(j) < steps.y) {
        sum += childAt(origin + (vec2(float(i), float(j)) + 0.5) * size / steps);
      }
    }
  }
  return sum / (steps.x * steps.y);
}

vec4 fisheye(vec2 p) {
  vec2 index = p - 0.5;
  vec2 centre = floor(0.5 * uSize);
  vec2 offset = index - centre;
  float r2 = dot(offset, offset) * 4.0 / dot(uSize, uSize);
  // Like the render's filter: the nearest source pixel decides whether the
  // picture or black shows, and the blend runs from it to its right and
  // lower neighbours by the fraction half a pixel on.
  vec2 from = centre + (1.0 + uF[1] * r2 + uF[2] * r2 * r2) * offset + 0.5;
  vec2 base = floor(from);
  if (any(lessThan(base, vec2(0.0))) || any(greaterThan(base, uSize - 1.0))) {
    return vec4(0.0, 0.0, 0.0, 1.0);
  }
  vec2 f = from - base;
  vec4 top = mix(texel(base), texel(base + vec2(1.0, 0.0)), f.x);
  vec4 bottom = mix(texel(base + vec2(0.0, 1.0)), texel(base + vec2(1.0)), f.x);
  return mix(top, bottom, f.y);
}

float lumaAt(vec2 p) {
  vec4 c = straight(childAt(p));
  return 16.0 + 219.0 * dot(c.rgb, vec3(0.299, 0.587, 0.114));
}

vec4 sketch(vec2 p) {
  float d = max(uF[3], 1.0);
  float l[9];
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      l[j * 3 + i] = floor(lumaAt(p + vec2(float(i - 1), float(j - 1)) * d) + 0.5);
    }
  }
  float gy = -l[0] - 2.0 * l[1] - l[2] + l[6] + 2.0 * l[7] + l[8];
  float gx = -l[0] + l[2] - 2.0 * l[3] + 2.0 * l[5] - l[6] + l[8];
  float edge = min(floor(sqrt(gx * gx + gy * gy) * uF[1]), 255.0);
  float y = clamp(235.0 - edge, 16.0, 235.0);
  float grey = (y - 16.0) / 219.0;
  return premultiplied(vec3(grey), childAt(p).a);
}

void main() {
  vec2 p = fragCoordTopLeft();
  int mode = int(uF[0] + 0.5);
  if (mode == 0) {
    fragColor = posterize(p);
  } else if (mode == 1) {
    fragColor = pixelate(p);
  } else if (mode == 2) {
    fragColor = fisheye(p);
  } else {
    fragColor = sketch(p);
  }
}
