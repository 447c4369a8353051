/*
 * Decodes generated media to mono float samples through FFmpeg and checks the sample count, the
 * kind of failure and what is left on disk. The fixture points TMPDIR at a folder of its own, so
 * after a decode, good or failed, a listing of that folder shows whether the decoder removed its
 * scratch folder. Small shell scripts stand in for FFmpeg where a test needs broken output or
 * proof that no program was started.
 */
#include "audio/pcm_decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::locatorWith;
using testing::script;

// The scratch folders of the decoder in the folder.
std::vector<std::string> scratchFolders(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with("tandrel_pcm")) names.push_back(name);
  }
  return names;
}

// Decodes with TMPDIR pointed at a fresh folder, so that the scratch
// folders of this test can be told apart.
class PcmDecodeTest : public ::testing::Test {
 protected:
  testing::TempDir media_;
  testing::TempDir scratch_;
  // Must stay below scratch_: members are built in the order of declaration, and this one reads
  // the path of that folder. It is also destroyed first, while the folder still exists.
  testing::ScopedEnv tmp_{"TMPDIR", scratch_.path().string()};
};

TEST_F(PcmDecodeTest, DecodesEachFormatToTheRate) {
  struct Case {
    std::string extension;
    size_t samples;
  };
  // One second at 48 kHz decoded at 8 kHz: AAC adds the encoder's priming
  // and padding; WAV and MP3 decode exactly.
  for (const Case& c : {Case{"wav", 8000}, Case{"mp3", 8000}, Case{"m4a", 8022}}) {
    SCOPED_TRACE(c.extension);
    const auto file = testing::makeTone(media_.path(), 1.0, 48000, c.extension);
    const auto samples = decodeMonoPcm(FfmpegService(locatorWith()), file.string(), 8000);
    // The 8022 samples of the m4a case are 22 more than one second at 8 kHz, or 2.75 ms.
    EXPECT_EQ(samples.size(), c.samples);
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    // The count alone would also pass for silence, so the peak has to show real sound within the
    // float range up to 1.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
  }
  EXPECT_TRUE(scratchFolders(scratch_.path()).empty());
}

TEST_F(PcmDecodeTest, OverlappingDecodesAreIndependentAndLeaveNoFolder) {
  const auto one = testing::makeClickTrack(media_.path(), 120, 2.0);
  const auto two = testing::makeClickTrack(media_.path(), 90, 3.0);
  const FfmpegService ffmpeg(locatorWith());
  // The explicit launch policy forces two threads. With the default one the library may defer both
  // calls until get(), and they would run one after the other. No rate is passed, so the default
  // of 11025 Hz applies, which gives 22050 and 33075 samples.
  auto first = std::async(std::launch::async, [&] { return decodeMonoPcm(ffmpeg, one.string()); });
  auto second = std::async(std::launch::async, [&] { return decodeMonoPcm(ffmpeg, two.string()); });
  EXPECT_EQ(first.get().size(), 2u * 11025);
  EXPECT_EQ(second.get().size(), 3u * 11025);
  EXPECT_TRUE(scratchFolders(scratch_.path()).empty());
}

TEST_F(PcmDecodeTest, AsynchronousFormDeliversOnTheMainLoop) {
  const auto file = testing::makeTone(media_.path(), 0.5, 8000, "wav");
  std::optional<Result<PcmSamples>> got;
  decodeMonoPcmAsync(std::make_shared<FfmpegService>(locatorWith()), file.string(), 8000,
                     [&](Result<PcmSamples> r) { got.emplace(std::move(r)); });
  // The callback writes to a local variable, so the test has to wait here. The assertion also
  // keeps value() below from reading an empty optional after a timeout.
  ASSERT_TRUE(runMainLoopUntil([&] { return got.has_value(); }, 10000));
  EXPECT_EQ(got->value().size(), 4000u);
}

TEST_F(PcmDecodeTest, FailuresArePassedOnAndTheFolderIsRemoved) {
  const auto video = media_ / "silent.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=10:duration=0.3", "-c:v",
                          "libx264", video.string()});
  try {
    decodeMonoPcm(FfmpegService(locatorWith()), video.string(), 8000);
    ADD_FAILURE() << "a video without sound decoded";
  } catch (const ProcessFailure& failure) {
    ASSERT_TRUE(failure.details().has_value());
    // This is FFmpeg's own message, so the failure has to carry the program's error output in its
    // details.
    EXPECT_NE(failure.details()->find("does not contain any stream"), std::string::npos)
        << *failure.details();
  }
  EXPECT_TRUE(scratchFolders(scratch_.path()).empty());

  ToolLocator nowhere = locatorWith();
  // The search path has no FFmpeg and nothing counts as executable, so the lookup itself fails
  // before any decoding.
  nowhere.environment = {{"PATH", media_.path().string()}};
  nowhere.isExecutable = [](const std::string&) { return false; };
  EXPECT_THROW(decodeMonoPcm(FfmpegService(nowhere), video.string()), BinaryNotFoundFailure);
  EXPECT_TRUE(scratchFolders(scratch_.path()).empty());

  // Five bytes are not whole samples.
  const auto odd = script(media_, "odd-ffmpeg", "for last; do :; done; printf 12345 > \"$last\"");
  // The loop in the script leaves the last argument, the output file, in "last". The script then
  // succeeds, so only the check of the file's size can raise the error.
  EXPECT_THROW(decodeMonoPcm(FfmpegService(locatorWith({{Tool::ffmpeg, odd}})), video.string()),
               std::invalid_argument);
  EXPECT_TRUE(scratchFolders(scratch_.path()).empty());
}

TEST_F(PcmDecodeTest, OnlyExistingAbsoluteFilesReachFfmpeg) {
  const auto ran = media_ / "ran";
  // The script leaves a marker file when it runs. Its absence at the end shows that the paths were
  // refused before a process started, not by a failing FFmpeg.
  const auto fake = script(media_, "fake-ffmpeg", "touch '" + ran.string() + "'");
  const FfmpegService ffmpeg(locatorWith({{Tool::ffmpeg, fake}}));
  const auto tone = testing::makeTone(media_.path(), 0.2, 8000, "wav");
  for (const std::string& path :
       {std::string("tone.wav"), (media_ / "missing.wav").string(), std::string("http:foo.mp4"),
        "http://127.0.0.1/" + tone.string(), media_.path().string(), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(decodeMonoPcm(ffmpeg, path), std::invalid_argument);
  }
  EXPECT_FALSE(fs::exists(ran));
  EXPECT_TRUE(scratchFolders(scratch_.path()).empty());
}

}  // namespace
}  // namespace tandrel
