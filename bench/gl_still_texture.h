#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace tandrel {

// A texture of the current GL context holding width × height RGBA pixels.
inline unsigned uploadTexture(int width, int height, const std::vector<std::uint8_t>& rgba) {
  unsigned texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  return texture;
}

// A width × height texture with a ramp pattern, standing in for a decoded
// video frame.
inline unsigned stillTexture(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = static_cast<std::uint8_t>(i / 4 % 251);
    rgba[i + 1] = static_cast<std::uint8_t>(i / 4 / width % 241);
    rgba[i + 2] = 90;
    rgba[i + 3] = 255;
  }
  return uploadTexture(width, height, rgba);
}

}  // namespace tandrel
