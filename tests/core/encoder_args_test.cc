/*
 * Pins down the bitrate formula and the exact FFmpeg arguments built from it for each encoder. The
 * target bitrate feeds the ceiling and the buffer size, and the frame rate sets the keyframe
 * distance. Arguments are compared as one joined text, so a change of order fails too. The last
 * test hands the x264 arguments to a real FFmpeg.
 */
#include "core/encoder_args.h"

#include <gtest/gtest.h>

#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(TargetBitrate, ScalesWithPixelsFpsAndCodec) {
  // The base is 4000, 10000 or 16000 kbps for draft, standard and high at 1920×1080. It is scaled
  // by the pixel ratio to the power 0.85, times 1.5 above 30 fps and times 0.7 for HEVC. Width and
  // height only count as a product, so portrait equals landscape.
  struct Case {
    RenderQuality quality;
    int fps;
    bool hevc;
    long long pixels;
    int expected;
  } cases[] = {
      {RenderQuality::standard, 30, false, 1920LL * 1080, 10000},
      {RenderQuality::standard, 60, false, 1920LL * 1080, 15000},
      {RenderQuality::standard, 31, false, 1920LL * 1080, 15000},
      {RenderQuality::standard, 30, true, 1920LL * 1080, 7000},
      {RenderQuality::standard, 30, false, 1080LL * 1920, 10000},
      {RenderQuality::draft, 30, false, 3840LL * 2160, 12996},  // 4000 × 4^0.85
      {RenderQuality::high, 30, false, 1280LL * 720, 8031},     // 16000 × (4/9)^0.85
  };
  for (const auto& c : cases)
    EXPECT_EQ(targetBitrateKbps(c.quality, c.fps, c.hevc, c.pixels), c.expected) << c.pixels;
}

TEST(EncoderArgs, EveryEncoder) {
  // All rows use draft quality, 30 fps and 2073600 pixels. H.264 gets 4000k, a ceiling of 1.5
  // times that (6000k) and a buffer of twice that (8000k); HEVC starts from 2800k. The GOP is two
  // seconds, 60 frames.
  struct Case {
    VideoEncoder encoder;
    bool light;
    bool hevc;
    const char* expected;
  } cases[] = {
      {VideoEncoder::nvenc, false, false,
       "-c:v h264_nvenc -preset p5 -rc vbr -cq 28 -b:v 4000k -maxrate 6000k -bufsize 8000k "
       "-profile:v high -g 60"},
      {VideoEncoder::nvenc, true, true,
       "-c:v hevc_nvenc -preset p3 -rc vbr -cq 28 -b:v 2800k -maxrate 4200k -bufsize 5600k "
       "-profile:v main -g 60 -tag:v hvc1"},
      {VideoEncoder::videotoolbox, true, false,
       "-c:v h264_videotoolbox -b:v 4000k -maxrate 6000k -bufsize 8000k -profile:v high "
       "-allow_sw 1 -power_efficient 1 -g 60"},
      {VideoEncoder::qsv, true, false,
       "-c:v h264_qsv -preset faster -b:v 4000k -maxrate 6000k -bufsize 8000k -profile:v high "
       "-g 60"},
      {VideoEncoder::amf, false, true,
       "-c:v hevc_amf -quality quality -rc vbr_peak -b:v 2800k -maxrate 4200k -bufsize 5600k "
       "-profile:v main -g 60 -tag:v hvc1"},
      {VideoEncoder::mediaFoundation, true, false,
       "-c:v h264_mf -rate_control u_vbr -b:v 4000k -maxrate 6000k -bufsize 8000k -hw_encoding 0 "
       "-g 60"},
      // openh264 and x264 never encode HEVC: no 0.7 factor, no tag.
      {VideoEncoder::openh264, true, true,
       "-c:v libopenh264 -rc_mode bitrate -b:v 4000k -maxrate 6000k -bufsize 8000k -profile:v "
       "high -g 60"},
      {VideoEncoder::x264, false, true,
       "-c:v libx264 -preset medium -b:v 4000k -maxrate 6000k -bufsize 8000k -profile:v high "
       "-pix_fmt yuv420p -g 60"},
      {VideoEncoder::x264, true, false,
       "-c:v libx264 -preset veryfast -b:v 4000k -maxrate 6000k -bufsize 8000k -profile:v high "
       "-pix_fmt yuv420p -g 60"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::joinedText(
                  encoderArgs(c.encoder, RenderQuality::draft, 30, c.light, 2073600, c.hevc)),
              c.expected);
}

TEST(EncoderArgs, RoundsTheCeilingUpAndFollowsTheFrameRate) {
  // 4001 kbps: the ceiling 6001.5 rounds to 6002; 60 fps gives a 120-frame GOP.
  const long long pixels = 2074000;
  // Guards the premise: 4000 × (2074000 / 2073600)^0.85 is about 4000.7, which rounds to 4001. An
  // odd rate is needed to get a half in the ceiling.
  ASSERT_EQ(targetBitrateKbps(RenderQuality::draft, 30, false, pixels), 4001);
  EXPECT_EQ(
      testing::joinedText(encoderArgs(VideoEncoder::qsv, RenderQuality::draft, 30, false, pixels)),
      "-c:v h264_qsv -preset medium -b:v 4001k -maxrate 6002k -bufsize 8002k -profile:v "
      "high -g 60");
  // Without a pixel count the 1920×1080 rate applies: 16000 × 1.5 = 24000.
  EXPECT_EQ(testing::joinedText(encoderArgs(VideoEncoder::openh264, RenderQuality::high, 60)),
            "-c:v libopenh264 -rc_mode bitrate -b:v 24000k -maxrate 36000k -bufsize 48000k "
            "-profile:v high -g 120");
}

// The x264 arguments encode an RGBA source with the high profile.
TEST(EncoderArgs, X264EncodesAnRgbaSource) {
  testing::TempDir dir;
  const auto out = (dir.path() / "out.mp4").string();
  // Without "-pix_fmt yuv420p" among the arguments, libx264 would pick a 4:4:4 format for RGBA
  // input, which the high profile rejects.
  std::vector<std::string> args = {"-f", "lavfi", "-i",
                                   "testsrc2=s=108x192:r=30:d=0.2,format=rgba"};
  const auto video = encoderArgs(VideoEncoder::x264, RenderQuality::draft);
  args.insert(args.end(), video.begin(), video.end());
  args.push_back(out);
  EXPECT_NO_THROW(testing::runTestFfmpeg(args));
}

}  // namespace
}  // namespace tandrel
