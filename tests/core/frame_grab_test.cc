/*
 * Checks how FfmpegService turns one moment of a video or picture into raw RGB bytes, and what it
 * reports when that fails. The first test decodes generated media; the later ones put small shell
 * scripts in ffmpeg's place to record its arguments or to force a certain outcome. The fixture
 * points TMPDIR at a folder of its own, so an empty folder after a grab proves that the temporary
 * output was removed, on success as well as on failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "core/formatting.h"
#include "l10n/current_texts.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace frame_grab_test {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

bool isEmptyFolder(const fs::path& folder) { return fs::is_empty(folder); }

// Every grab works in a private temporary folder, so a test can see that
// the grab's own folder is gone afterwards.
class FrameGrabTest : public ::testing::Test {
 protected:
  // TMPDIR is set before the folder exists, so the body has to create it before a test grabs its
  // first frame.
  FrameGrabTest() : tmp_("TMPDIR", (scratch_ / "tmp").string()) {
    fs::create_directories(scratch_ / "tmp");
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  fs::path tmp() const { return scratch_ / "tmp"; }

  // The order matters: members are initialized as declared, and the value of tmp_ is built from
  // scratch_.
  testing::TempDir scratch_;
  testing::TempDir media_;
  testing::ScopedEnv tmp_;
};

TEST_F(FrameGrabTest, RealFramesKeepTheAspectWithAnEvenHeight) {
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v",
                      "libx264", "-pix_fmt", "yuv420p"},
                     media_ / "landscape.mp4");
  testing::makeMedia(
      {"-f", "lavfi", "-i", "testsrc2=size=100x50:rate=1:duration=1", "-frames:v", "1"},
      media_ / "photo.png");
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=1:duration=1", "-frames:v",
                      "1", "-vf", "scale=150:71", "-pix_fmt", "rgb24"},
                     media_ / "odd.png");
  // Expected heights follow the source aspect, made even: 90 * 240 / 160 = 135 becomes 136, 50 *
  // 240 / 100 is 120 already, and 71 * 240 / 150 = 113.6 becomes 114. A picture has no seek time.
  struct Case {
    std::string file;
    std::optional<int64_t> seekMs;
    int width;
    int height;
  };
  const FfmpegService service(testing::locatorWith());
  for (const Case& c :
       {Case{"landscape.mp4", 500, 240, 136}, Case{"photo.png", std::nullopt, 240, 120},
        Case{"odd.png", std::nullopt, 240, 114}, Case{"landscape.mp4", 0, 160, 90}}) {
    const RgbFrame frame = service.grabRgbFrame((media_ / c.file).string(), c.seekMs, c.width);
    EXPECT_EQ(frame.width, c.width) << c.file;
    EXPECT_EQ(frame.height, c.height) << c.file;
    // rgb24 takes three bytes per pixel, with no padding between rows.
    EXPECT_EQ(frame.bytes.size(), static_cast<std::size_t>(c.width) * c.height * 3) << c.file;
    EXPECT_TRUE(isEmptyFolder(tmp())) << c.file;
  }
  // Frames of different times differ; the same time gives the same frame.
  const auto path = (media_ / "landscape.mp4").string();
  EXPECT_NE(service.grabRgbFrame(path, 0).bytes, service.grabRgbFrame(path, 800).bytes);
  EXPECT_EQ(service.grabRgbFrame(path, 400).bytes, service.grabRgbFrame(path, 400).bytes);
}

TEST_F(FrameGrabTest, ArgumentsSeekBeforeTheInputAndAPartialRowStaysInTheBytes) {
  const auto input = media_ / "in.mp4";
  testing::writeFile(input, "not decoded by the stand-in");
  // The script stores its arguments here. Its empty loop leaves the last argument in "last", which
  // is the output path, and the bytes go there.
  const auto args = scratch_ / "args";
  // Writes one whole row of 8 pixels and 5 bytes more.
  const auto fake =
      testing::script(scratch_, "ffmpeg",
                      "echo \"$@\" > '" + args.string() +
                          "'\nfor last; do :; done\nhead -c 29 /dev/zero > \"$last\"");
  const FfmpegService service(testing::locatorWith({{Tool::ffmpeg, fake}}));
  const RgbFrame frame = service.grabRgbFrame(input.string(), 1500, 8);
  // A row is 8 * 3 = 24 bytes, so 29 bytes hold one whole row. The height counts whole rows only,
  // while the 5 extra bytes stay in the frame.
  EXPECT_EQ(frame.height, 1);
  EXPECT_EQ(frame.bytes.size(), 29U);
  const std::string recorded = testing::readFile(args);
  // With -ss ahead of -i, ffmpeg seeks in the input instead of decoding and discarding everything
  // up to that time. The "file:" prefix keeps a path with a colon from being read as a protocol,
  // and -2 asks for an even height that keeps the aspect.
  const std::string expectedStart = "-hide_banner -loglevel error -y -ss " +
                                    formatSecondsArg(1500) + " -i file:" + input.string() +
                                    " -frames:v 1 -vf scale=8:-2 -f rawvideo -pix_fmt rgb24 " +
                                    tmp().string() + "/tandrel_frame";
  EXPECT_THAT(recorded, StartsWith(expectedStart));
  EXPECT_THAT(recorded, HasSubstr("/f.rgb"));
  EXPECT_TRUE(isEmptyFolder(tmp()));

  // Without a seek time the -ss option is left out altogether, not sent as zero.
  service.grabRgbFrame(input.string(), std::nullopt, 8);
  EXPECT_THAT(testing::readFile(args), StartsWith("-hide_banner -loglevel error -y -i file:"));
}

TEST_F(FrameGrabTest, FailuresNameTheInputAndLeaveNoFolder) {
  const auto& texts = currentTexts();
  const auto input = media_ / "in.mp4";
  testing::writeFile(input, "x");
  const auto fifo = media_ / "pipe.jpg";
  // Opening a FIFO for reading blocks until a writer appears, and nothing writes to this one.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto silent = testing::script(scratch_, "silent", "exit 0");
  // 23 bytes are one short of a row of 8 pixels, so there is output but no usable frame.
  const auto short_ =
      testing::script(scratch_, "short", "for last; do :; done\nhead -c 23 /dev/zero > \"$last\"");
  const auto failing = testing::script(scratch_, "failing", "echo 'Invalid data' >&2; exit 1");
  // exec replaces the shell with sleep, so ending the process ends the sleep itself and leaves no
  // child behind.
  const auto hanging = testing::script(scratch_, "hanging", "exec sleep 30");
  struct Case {
    const char* what;
    std::string program;
    fs::path input;
    bool frameRead;  // else the runner's own failure
    std::string details;
  };
  const std::string noFrame = "no frame decoded from ";
  // The FIFO row uses the hanging script on purpose: running it would end in the timeout failure,
  // so the expected "no frame decoded" shows that the input is turned down without waiting for
  // ffmpeg.
  for (const Case& c : {
           Case{"missing file", silent, media_ / "missing.mp4", true,
                noFrame + (media_ / "missing.mp4").string()},
           Case{"no output", silent, input, true, noFrame + input.string()},
           Case{"under one row", short_, input, true, noFrame + input.string()},
           Case{"a FIFO", hanging, fifo, true, noFrame + fifo.string()},
           Case{"ffmpeg fails", failing, input, false, "Invalid data"},
           Case{"ffmpeg hangs", hanging, input, false, "timed out after 1s"},
       }) {
    // The one-second limit is far below the script's 30 seconds of sleep, which makes the hanging
    // case end by timeout.
    const FfmpegService service(testing::locatorWith({{Tool::ffmpeg, c.program}}), ProcessRunner(),
                                std::chrono::seconds(1));
    try {
      service.grabRgbFrame(c.input.string(), 0, 8);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const ProcessFailure& failure) {
      if (c.frameRead) {
        EXPECT_EQ(failure.message(), texts.frameReadFailed()) << c.what;
        EXPECT_EQ(failure.details(), c.details) << c.what;
      } else {
        EXPECT_THAT(failure.details().value_or(""), HasSubstr(c.details)) << c.what;
      }
    }
    EXPECT_TRUE(isEmptyFolder(tmp())) << c.what;
  }

  // With an empty environment and no path counted as executable, the locator can find no ffmpeg at
  // all, and that has a failure type of its own.
  auto nowhere = testing::locatorWith();
  nowhere.environment = {};
  nowhere.isExecutable = [](const std::string&) { return false; };
  EXPECT_THROW(FfmpegService(nowhere).grabRgbFrame(input.string(), 0), BinaryNotFoundFailure);
}

}  // namespace frame_grab_test
}  // namespace tandrel
