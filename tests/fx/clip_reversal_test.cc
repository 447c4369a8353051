#include "fx/clip_reversal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "fx/stabilization.h"
#include "scratch_folders.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::joinedText;
using testing::locatorWith;
using testing::script;

TEST(ClipReversalTest, PiecesArgumentsAndList) {
  EXPECT_EQ(reversePieces(4500), (std::vector<ReversePiece>{{0, 2000}, {2000, 2000}, {4000, 500}}));
  EXPECT_EQ(reversePieces(4000), (std::vector<ReversePiece>{{0, 2000}, {2000, 2000}}));
  EXPECT_TRUE(reversePieces(0).empty());

  EXPECT_EQ(joinedText(reversePieceArgs("file:/a.mp4", 0, {0, 2000}, true, "/w/p0.mkv")),
            "-hide_banner -loglevel error -y -ss 0.000 -t 2.000 -i file:/a.mp4 -vf reverse "
            "-af areverse -c:a pcm_s16le -c:v mpeg4 -q:v 2 /w/p0.mkv");
  EXPECT_EQ(joinedText(reversePieceArgs("file:/a.mp4", 57500, {4000, 500}, false, "/w/p2.mkv")),
            "-hide_banner -loglevel error -y -ss 61.500 -t 0.500 -i file:/a.mp4 -vf reverse "
            "-an -c:v mpeg4 -q:v 2 /w/p2.mkv");
  EXPECT_EQ(joinedText(reverseJoinArgs("/w/list.txt", true, "/o.part.mp4")),
            "-hide_banner -loglevel error -y -f concat -safe 0 -i /w/list.txt -c:v copy "
            "-c:a aac -b:a 192k /o.part.mp4");
  EXPECT_EQ(joinedText(reverseJoinArgs("/w/list.txt", false, "/o.part.mp4")),
            "-hide_banner -loglevel error -y -f concat -safe 0 -i /w/list.txt -c:v copy "
            "-an /o.part.mp4");

  EXPECT_EQ(reverseListText({"/w/p0.mkv", "/w/p1.mkv", "/it's/p2.mkv"}),
            "file '/it'\\''s/p2.mkv'\nfile '/w/p1.mkv'\nfile '/w/p0.mkv'");
  EXPECT_EQ(reversedClipPath("/p", "a1", 500, 4000), fs::path("/p/cache/reversed/a1_500_4000.mp4"));
}

// Runs with TMPDIR pointed at a fresh folder, so the test sees the working
// folders.
class ReverseRenderTest : public ::testing::Test {
 protected:
  std::vector<std::string> workingFolders() const {
    return testing::entriesStartingWith(scratch_.path(), "tandrel_rev");
  }

  // 3 s of counter video with a short 1 kHz beep at 0.5 s.
  fs::path makeSource() const {
    const fs::path clip = media_ / "source.mkv";
    testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=3", "-f", "lavfi", "-i",
                        "aevalsrc='if(between(t,0.5,0.52),0.8*sin(2*PI*1000*t),0)':s=48000:d=3",
                        "-c:v", "ffv1", "-c:a", "pcm_s16le"},
                       clip);
    return clip;
  }

  testing::TempDir media_;
  testing::TempDir scratch_;
  testing::ScopedEnv tmp_{"TMPDIR", scratch_.path().string()};
};

double psnr(const GrayFrame& a, const GrayFrame& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  const double mse = sum / double(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(ReverseRenderTest, ReversesPictureAndSoundOfTheSpan) {
  const fs::path source = makeSource();
  const fs::path output = media_ / "out" / "rev.mp4";
  fs::create_directories(output.parent_path());
  const FfmpegService ffmpeg(locatorWith());
  std::vector<double> progress;
  renderReversedFile(
      ffmpeg, source.string(), output, CancelToken(), 2000, true,
      [&](double f) { progress.push_back(f); }, 500);
  EXPECT_EQ(progress, (std::vector<double>{0.9, 1.0}));
  EXPECT_TRUE(workingFolders().empty());
  EXPECT_FALSE(fs::exists(ffmpegPartPath(output)));

  const std::vector<GrayFrame> forward = extractGrayFrames(ffmpeg, source.string(), 2000, 500);
  const std::vector<GrayFrame> backward = extractGrayFrames(ffmpeg, output.string(), 3000, 0);
  ASSERT_EQ(forward.size(), 60u);
  EXPECT_NEAR(double(backward.size()), 60, 1);
  for (size_t k = 0; k < std::min(forward.size(), backward.size()); ++k)
    EXPECT_GE(psnr(backward[k], forward[forward.size() - 1 - k]), 30) << "frame " << k;

  // The beep 0.5 s into the source sits 0 s into the span, so it ends the
  // reversed copy; loudest 10 ms stretch near 2 − 0.0x s.
  const std::vector<float> sound = testing::decodeMonoSamples(output, 8000);
  size_t loudest = 0;
  for (size_t i = 0; i < sound.size(); ++i)
    if (std::abs(sound[i]) > std::abs(sound[loudest])) loudest = i;
  EXPECT_NEAR(double(loudest) / 8000, 1.99, 0.05);
}

TEST_F(ReverseRenderTest, SilentSourceSpansSeveralPieces) {
  const fs::path source = media_ / "silent.mkv";
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=5", "-c:v", "ffv1"}, source);
  const fs::path output = media_ / "rev.mp4";
  std::vector<double> progress;
  renderReversedFile(
      FfmpegService(locatorWith()), source.string(), output, CancelToken(), 4500, false,
      [&](double f) { progress.push_back(f); }, 0);
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_NEAR(progress[0], 2000.0 / 4500 * 0.9, 1e-9);
  EXPECT_NEAR(progress[2], 0.9, 1e-9);
  EXPECT_EQ(progress[3], 1.0);
  const auto frames = extractGrayFrames(FfmpegService(locatorWith()), output.string(), 6000, 0);
  EXPECT_NEAR(double(frames.size()), 135, 1);
}

TEST_F(ReverseRenderTest, CancelDuringAPieceEndsFfmpegAndLeavesNothing) {
  const fs::path pidFile = media_ / "pid";
  const std::string fake =
      script(media_, "ffmpeg", "echo $$ > '" + pidFile.string() + "'\nexec sleep 30\n");
  const fs::path source = media_ / "source.mkv";
  testing::writeFile(source, "x");
  const fs::path output = media_ / "rev.mp4";
  const CancelToken token;
  auto run = std::async(std::launch::async, [&] {
    renderReversedFile(FfmpegService(locatorWith({{Tool::ffmpeg, fake}})), source.string(), output,
                       token, 3000, true, {}, 0);
  });
  for (int i = 0; i < 500 && !fs::exists(pidFile); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(pidFile));
  token.cancel();
  EXPECT_THROW(run.get(), CancelledFailure);
  const int pid = std::stoi(testing::readFile(pidFile));
  const char state = testing::processState(pid);
  EXPECT_TRUE(state == 0 || state == 'Z');
  EXPECT_TRUE(workingFolders().empty());
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(fs::exists(ffmpegPartPath(output)));
}

TEST_F(ReverseRenderTest, FailedJoinLeavesNoPartialFile) {
  // Pieces succeed; the join writes half a file and fails.
  const std::string fake =
      script(media_, "ffmpeg",
             "for a; do last=$a; done\n"
             "echo partial > \"$last\"\n"
             "case \"$*\" in *concat*) echo 'join broke' >&2; exit 1;; esac\n");
  const fs::path source = media_ / "source.mkv";
  testing::writeFile(source, "x");
  const fs::path output = media_ / "rev.mp4";
  try {
    renderReversedFile(FfmpegService(locatorWith({{Tool::ffmpeg, fake}})), source.string(), output,
                       CancelToken(), 3000, false, {}, 0);
    ADD_FAILURE() << "the join did not fail";
  } catch (const ProcessFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("join broke"), std::string::npos);
  }
  EXPECT_TRUE(workingFolders().empty());
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(fs::exists(ffmpegPartPath(output)));
}

}  // namespace
}  // namespace tandrel
