/*
 * Uploads a still picture into a GL texture and offers it as the picture of a video output. The
 * renderer asks its videoTexture hook for an output's texture, and the hook finds the still that
 * owns that output.
 */
#include "still_video_output.h"

#include <epoxy/gl.h>

namespace tandrel::testing {

StillVideoOutput::StillVideoOutput(std::shared_ptr<const ScenePixels> picture) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, picture->rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  texture_ = {texture, picture->width, picture->height};
  output_.videoRect().set(VideoRect{picture->width, picture->height});
}

StillVideoOutput::~StillVideoOutput() { glDeleteTextures(1, &texture_.texture); }

void drawStillVideos(SceneRenderer& renderer, std::vector<StillVideoOutput*> stills) {
  // Replaces any earlier hook. It holds plain pointers, so the stills must outlive the renderer's
  // drawing.
  renderer.videoTexture = [stills = std::move(stills)](VideoOutput* output) {
    for (auto* still : stills) {
      // Outputs are matched by address, not by content.
      if (&still->output() == output) return still->texture();
    }
    return SceneVideoTexture{};
  };
}

}  // namespace tandrel::testing
