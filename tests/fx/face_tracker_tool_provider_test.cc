#include "fx/face_tracker_tool_provider.h"

#include <gtest/gtest.h>

#include "core/container.h"
#include "core/setup_providers.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// The tracker runs the program the container's locator names: here the fake
// tracker, which answers with a document of one face a sample.
TEST(FaceTrackerToolProviderTest, RunsTheProgramOfTheContainersLocator) {
  ToolLocator locator;
  locator.overrides[Tool::facetrack] = testing::fixturePath("bin/facetrack").string();
  Container container({toolLocatorProvider.overrideWithValue(locator)});
  const FaceTrackerTool tool = container.read(faceTrackerToolProvider);
  EXPECT_EQ(tool.toolPath(), locator.overrides[Tool::facetrack]);
  testing::TempDir dir;
  testing::ScopedEnv plan("TANDREL_FAKE_FACETRACK", R"({"faces": 1})");
  const FaceTrackData data = tool.track((dir / "clip.mp4").string(), 0, 1000);
  ASSERT_FALSE(data.samples.empty());
  EXPECT_EQ(data.samples.front().faces.size(), 1U);
}

}  // namespace
}  // namespace tandrel
