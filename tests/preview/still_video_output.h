#pragma once

#include <memory>
#include <vector>

#include "preview/preview_scene.h"
#include "preview/ui/scene_renderer.h"
#include "preview/video_output.h"

namespace tandrel::testing {

// A video output whose picture is a still image, for drawing scenes with
// videos offscreen without a media player. Its display size is the image's.
// Made and destroyed with a GL context current.
class StillVideoOutput {
 public:
  explicit StillVideoOutput(std::shared_ptr<const ScenePixels> picture);
  ~StillVideoOutput();
  StillVideoOutput(const StillVideoOutput&) = delete;
  StillVideoOutput& operator=(const StillVideoOutput&) = delete;

  VideoOutput& output() { return output_; }
  SceneVideoTexture texture() const { return texture_; }

 private:
  VideoOutput output_{nullptr};
  SceneVideoTexture texture_;
};

// Lets the renderer draw the stills' pictures for their outputs; other
// outputs draw nothing.
void drawStillVideos(SceneRenderer& renderer, std::vector<StillVideoOutput*> stills);

}  // namespace tandrel::testing
