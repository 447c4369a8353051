/*
 * Installs a generated noise model through the program's own check, then renders a one-second reel
 * with speech enhancement, which shows that a model the check accepts also works in a full render.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/denoise_model.h"
#include "core/ffmpeg_service.h"
#include "render/reel_render_command.h"
#include "render_test_support.h"
#include "support/rnnoise_model.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// A model that passed the install check is one every render with voice
// clean-up can open.
TEST(DenoiseModelRender, AnInstalledModelRendersThroughArnndn) {
  testing::TempDir dir;
  const auto chosen = dir / "chosen.rnnn";
  testing::writeRnnoiseModel(chosen);
  const auto model = dir / "data" / "models" / "rnnoise" / "speech.rnnn";
  installDenoiseModel(FfmpegService(testing::systemTools()), chosen.string(), model);

  auto request = testing::requestFor({{"clip", 0, 1000}});
  request.composition.audioMix.speechEnhance = 0.7;
  request.denoiseModel = model.string();
  ReelRenderCommand command;
  const auto file = testing::render(request, dir.path(), &command);
  // Without this check a render that left the model out would pass too, because its sample rate
  // and length would look the same.
  EXPECT_NE(testing::graphOf(command).find("arnndn=m="), std::string::npos);
  const auto rendered = testing::probeRendered(file);
  EXPECT_EQ(rendered.sampleRate, 48000);
  EXPECT_NEAR(rendered.durationSeconds, 1.0, 0.1);
}

}  // namespace
}  // namespace tandrel
