// Background removal from end to end: the matte job runs the real segment
// helper with the tiny matting model over a green clip with a red box, the
// matte lands in the project cache under its SHA-1 name, and a render of the
// clip as an overlay shows the box with the reel's background where the
// green was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_failure.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "fx/segmentation_service.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/overlay_items.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

TEST(BackgroundMatteRender, TheMatteCutsTheGreenOut) {
  testing::TempDir dir;
  const std::vector<std::string> x264 = {"-c:v",      "libx264",  "-preset",
                                         "ultrafast", "-pix_fmt", "yuv420p"};
  // A flat grey reel background with a tone and a silent green 320x240 clip
  // with a red 80x80 box in its middle, 2 s each.
  const fs::path base = dir / "base.mp4";
  const fs::path green = dir / "green.mp4";
  std::vector<std::string> args = {"-f", "lavfi", "-i", "color=c=0x808080:s=108x192:r=30:d=2",
                                   "-f", "lavfi", "-i", "sine=f=440:d=2"};
  args.insert(args.end(), x264.begin(), x264.end());
  args.push_back("-shortest");
  testing::makeMedia(args, base);
  args = {"-f", "lavfi", "-i",
          "color=c=0x00ff00:s=320x240:r=30:d=2,drawbox=x=120:y=80:w=80:h=80:c=red:t=fill"};
  args.insert(args.end(), x264.begin(), x264.end());
  testing::makeMedia(args, green);

  const std::string model = testing::fixturePath("models/tiny_matte.onnx").string();
  const testing::ScopedEnv helperModel("TANDREL_SEGMENT_MODEL", model);
  ToolLocator locator = testing::systemTools();
  locator.overrides[Tool::segment] = std::string(TANDREL_BUNDLE_DIR) + "/bin/segment";
  locator.environment["TANDREL_SEGMENT_MODEL"] = model;
  auto service =
      std::make_shared<const SegmentationService>(locator, ProcessRunner(), SegmentEngine::auto_);
  ASSERT_EQ(service->unavailableReason(), std::nullopt);

  VideoClip clip;
  clip.id = "c";
  clip.trackId = "v1";
  clip.path = green.string();
  clip.start = 0;
  clip.duration = 1500;
  clip.sourceIn = 500;
  clip.width = 1;
  clip.keepAudio = false;

  const fs::path cache = dir / "project" / "cache";
  JobQueue jobs;
  std::optional<Result<BackgroundMatte>> answer;
  double lastFraction = -1;
  ensureBackgroundMatte(
      cache, "p1", jobs, [&](double f) { lastFraction = f; }, service, clip,
      [&](Result<BackgroundMatte> r) { answer = std::move(r); });
  ASSERT_TRUE(runMainLoopUntil([&] { return answer.has_value(); }, 120000));
  ASSERT_TRUE(answer->ok()) << userMessageOf(answer->error());
  const BackgroundMatte matte = answer->value();
  // Span 0..3000: the clip's 500..2000 with a second on each side.
  EXPECT_EQ(matte.sourceStart, 0);
  EXPECT_EQ(matte.duration, 3000);
  EXPECT_EQ(fs::path(matte.path), mattePathFor(cache, clip.path, {0, 3000}, SegmentEngine::modnet));
  EXPECT_TRUE(fs::exists(matte.path));
  EXPECT_FALSE(fs::exists(mattePartPath(matte.path)));
  EXPECT_TRUE(runMainLoopUntil([&] { return lastFraction > 0.5; }, 20000));
  jobs.dispose();

  // The clip fills the reel's width: 108x81 around the middle, the box at
  // x 40..67, y 82..109.
  clip.backgroundMatte = matte;
  ReelRenderRequest request = testing::requestFor({{"base", 0, 1500}});
  request.assets["base"] = {base.string()};
  Track track;
  track.id = "v1";
  track.kind = TrackKind::video;
  request.composition.tracks = {track};
  request.composition.videos = {clip};
  const auto file = testing::render(request, dir.path());

  const auto near = [](const std::vector<int>& rgb, int r, int g, int b, int tolerance) {
    return rgb.size() == 3 && std::abs(rgb[0] - r) <= tolerance &&
           std::abs(rgb[1] - g) <= tolerance && std::abs(rgb[2] - b) <= tolerance;
  };
  for (const double seconds : {0.3, 1.2}) {
    SCOPED_TRACE(seconds);
    const auto box = testing::pixelAt(file, seconds, 54, 96);
    EXPECT_TRUE(box.size() == 3 && box[0] > 200 && box[1] < 60 && box[2] < 60)
        << box[0] << " " << box[1] << " " << box[2];
    // Where the clip is green, the grey background shows.
    for (const auto& [x, y] : {std::pair{15, 96}, std::pair{54, 70}, std::pair{95, 125}}) {
      const auto rgb = testing::pixelAt(file, seconds, x, y);
      EXPECT_TRUE(near(rgb, 128, 128, 128, 8))
          << x << "," << y << ": " << rgb[0] << " " << rgb[1] << " " << rgb[2];
    }
  }
}

}  // namespace
}  // namespace tandrel
