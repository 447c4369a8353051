#include "render/reverse_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/reel_render_command.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(ReverseCache, LongReversalsNeedTheirCacheFile) {
  // 1080×1920 holds 3110400 bytes a frame: 172 frames fit in 512 MiB.
  EXPECT_LE(reverseFrameBytes(1080, 1920, 30, 5733), kMaxReverseBytes);
  EXPECT_GT(reverseFrameBytes(1080, 1920, 30, 5767), kMaxReverseBytes);
  ReelRenderRequest request = testing::requestFor({{"clip", 0, 2000}});
  request.width = 1080;
  request.height = 1920;
  request.assets["clip"].frameRate = 120;  // 240 frames
  testing::setSettings(request, 0, [](SegmentSettings& s) { s.reversed = true; });
  try {
    buildReelRenderCommand(request);
    ADD_FAILURE() << "built";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Reversed segment needs its cache file: s0");
  }
}

// The cache file, made in chunks, plays the span backwards: on a picture
// whose brightness is 4 × the frame number, its first frame is the span's
// last and its last the span's first.
TEST(ReverseCache, ChunkedFileIsTheSpanReversed) {
  testing::TempDir dir;
  const auto ramp = (dir.path() / "ramp.mp4").string();
  testing::runTestFfmpeg({"-f", "lavfi", "-i",
                          "color=c=black:s=64x64:r=30:d=2,format=gray,geq=lum='N*4'", "-f", "lavfi",
                          "-i", "sine=d=2", "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0",
                          "-pix_fmt", "yuv420p", "-shortest", ramp});
  const auto out = (dir.path() / "reversed.mp4").string();
  // Chunks of 10 frames: 5 of them for 1.5 s.
  const auto args = reversedFileArgs(
      ramp, 200, 1700, true, 64, 64, 30,
      {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"}, out,
      10LL * 64 * 64 * 3 / 2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "-i"), 5);
  ASSERT_NO_THROW(testing::runTestFfmpeg(args));
  const auto file = testing::probeRendered(out);
  EXPECT_NEAR(file.durationSeconds, 1.5, 0.05);
  EXPECT_EQ(file.channels, 1);  // the sine's one channel, reversed along
  const auto first = testing::pixelAt(out, 0, 32, 32);
  const auto last = testing::pixelAt(out, 1.45, 32, 32);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_NEAR(first[0], 50 * 4, 10);  // frame 50 (1.667 s) of the source
  EXPECT_NEAR(last[0], 7 * 4, 10);    // frame 6 or 7 (0.2 s)
}

}  // namespace
}  // namespace tandrel
