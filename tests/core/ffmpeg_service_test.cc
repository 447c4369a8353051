/*
 * Tests running, cancelling, pausing and probing with FFmpeg, partly with shell scripts in place
 * of the tools and partly with the real programs. A run blocks its caller, so tests that act on it
 * midway start it with std::async and wait for a first progress report. Fractions collects those
 * reports across threads. Failures are checked by type, and by exit code or details where these
 * tell cases apart.
 */
#include "core/ffmpeg_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "core/app_failure.h"
#include "core/media_probe.h"
#include "core/part_file.h"
#include "l10n/current_texts.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using testing::locatorWith;
using testing::script;

// Fractions reported by a run on its own thread.
class Fractions {
 public:
  // The returned function holds a pointer to this object, which must therefore outlive the run
  // that reports to it.
  std::function<void(double)> sink() {
    return [this](double f) {
      std::lock_guard lock(mutex_);
      values_.push_back(f);
    };
  }
  // Returns a copy made under the lock, so the caller can inspect it while the run goes on adding
  // values.
  std::vector<double> all() {
    std::lock_guard lock(mutex_);
    return values_;
  }
  // Polls every 10 ms and gives up with false after the time-out. A first value shows that FFmpeg
  // is up and working.
  bool waitForAny(std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (all().empty()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<double> values_;
};

// The process our test started under that command name, from /proc.
std::optional<pid_t> childNamed(const std::string& comm) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    // Only folders named by digits alone are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = testing::readFile(entry.path() / "stat");
    // The command name stands in parentheses and may itself contain spaces or parentheses, hence
    // the first "(" and the last ")".
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != comm) continue;
    // Skips ") ", which leaves the state letter and then the parent's id. From "42 (ffmpeg) S 7 1"
    // remains "S 7 1", and substr(2) starts at the 7, where stoi reads up to the next space.
    const auto rest = stat.substr(close + 2);
    // Comparing the parent keeps an FFmpeg started by another program from being picked.
    if (std::stoi(rest.substr(2)) == ::getpid()) return std::stoi(name);
  }
  return std::nullopt;
}

// Checks up to 500 times with 10 ms between, so it gives up after about five seconds.
bool waitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Seconds of picture at its own pace ("-re"), thrown away.
std::vector<std::string> slowRun(int seconds) {
  return {"-re",
          "-f",
          "lavfi",
          "-i",
          "testsrc2=size=160x90:rate=25:duration=" + std::to_string(seconds),
          "-f",
          "null",
          "-"};
}

TEST(FfmpegService, RunPassesTheBaseArgumentsAndReportsEachProgressBlock) {
  testing::TempDir dir;
  // The script saves its arguments to a file, then prints three progress blocks and an end line.
  const auto fake = script(dir, "ffmpeg", R"(echo "$@" > ")" + (dir / "args").string() + R"("
printf 'frame=1\nout_time_us=2500000\nspeed=1x\nprogress=continue\n'
printf 'out_time_ms=N/A\nprogress=continue\n'
printf 'out_time_ms=12000000\nprogress=continue\n'
printf 'progress=end\n')");
  const FfmpegService service(locatorWith({{Tool::ffmpeg, fake}}));
  Fractions fractions;
  service.run({"-i", "in.mp4", "out.mp4"}, std::nullopt, 10000, fractions.sink());
  // One report per "progress" line: 2.5 s of 10 s is 0.25, N/A repeats it, 12 s is capped at 1.0,
  // and the end reports 1.0.
  EXPECT_THAT(fractions.all(), ElementsAre(0.25, 0.25, 1.0, 1.0));
  EXPECT_EQ(testing::readFile(dir / "args"),
            "-hide_banner -nostdin -y -progress pipe:1 -nostats -i in.mp4 out.mp4\n");

  const auto failing = script(dir, "failing", "echo 'Unknown encoder' >&2; exit 3");
  try {
    FfmpegService(locatorWith({{Tool::ffmpeg, failing}})).run({}, std::nullopt, 0, nullptr);
    // Reached only if run returned without throwing.
    ADD_FAILURE() << "no failure";
  } catch (const ProcessFailure& failure) {
    EXPECT_EQ(failure.exitCode(), 3);
    EXPECT_THAT(failure.details().value_or(""), HasSubstr("Unknown encoder"));
  }

  // With an empty environment and nothing executable, the tool cannot be found, which must be a
  // different failure from a run that went wrong.
  auto missing = locatorWith();
  missing.environment = {};
  missing.isExecutable = [](const std::string&) { return false; };
  EXPECT_THROW(FfmpegService(missing).run({}, std::nullopt, 0, nullptr), BinaryNotFoundFailure);
}

TEST(FfmpegService, RealEncodeEndsAtOneInItsWorkingFolder) {
  testing::TempDir dir;
  Fractions fractions;
  FfmpegRunOptions options;
  // The output name in the arguments is relative, so the file ends up in this folder.
  options.workingDirectory = dir.path().string();
  options.logTag = "test encode";
  FfmpegService(locatorWith())
      .run({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", "out.mp4"},
           std::nullopt, 1000, fractions.sink(), options);
  const auto values = fractions.all();
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 1.0);
  // The reported progress must never step back.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out.mp4"));
}

TEST(FfmpegService, SpeechAudioIsSixteenKilohertzMonoPcmOfTheWholeSource) {
  testing::TempDir dir;
  // The source is stereo at 44100 Hz, so both the channel count and the rate have to be converted.
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                          "-ac", "2", (dir / "tone.m4a").string()});
  const auto wav = dir / "speech.wav";
  // An existing file at the target must be replaced.
  testing::writeFile(wav, "stale");
  Fractions fractions;
  const FfmpegService service(locatorWith());
  service.extractSpeechAudio((dir / "tone.m4a").string(), wav.string(), std::nullopt, 2000,
                             fractions.sink());
  EXPECT_EQ(fractions.all().back(), 1.0);
  const auto probe = service.probe(wav.string());
  EXPECT_EQ(probe.audioCodec, "pcm_s16le");
  EXPECT_NEAR(double(probe.durationMs), 2000.0, 50.0);
  // The canonical header: channels, sample rate and bits per sample.
  const auto header = testing::readFile(wav).substr(0, 36);
  ASSERT_EQ(header.size(), 36u);
  // Reads a little-endian number by starting from its last byte: 80 3E 00 00 becomes 0x3E80, which
  // is 16000. The cast to uint8_t keeps bytes above 0x7F from turning negative.
  const auto little = [&](std::size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | uint8_t(header[at + i]);
    return value;
  };
  EXPECT_EQ(little(22, 2), 1u);
  EXPECT_EQ(little(24, 4), 16000u);
  EXPECT_EQ(little(34, 2), 16u);
}

TEST(FfmpegService, CancelStopsTheRun) {
  CancelToken token;
  Fractions fractions;
  auto result = std::async(std::launch::async, [&] {
    FfmpegService(locatorWith()).run(slowRun(10), token, 10000, fractions.sink());
  });
  // Makes sure that the cancel meets a running process and not one still being started.
  ASSERT_TRUE(fractions.waitForAny());
  token.cancel();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The exception thrown on the other thread is stored in the future and thrown again here.
  EXPECT_THROW(result.get(), CancelledFailure);
}

TEST(FfmpegService, PauseSuspendsFfmpegUntilResumed) {
  PauseSignal pause;
  Fractions fractions;
  FfmpegRunOptions options;
  options.pauseSignal = pause;
  auto result = std::async(std::launch::async, [&] {
    FfmpegService(locatorWith()).run(slowRun(2), std::nullopt, 2000, fractions.sink(), options);
  });
  ASSERT_TRUE(fractions.waitForAny());
  const auto pid = childNamed("ffmpeg");
  ASSERT_TRUE(pid);
  pause.set(true);
  // 'T' is the state Linux shows for a stopped process.
  EXPECT_TRUE(waitUntil([&] { return testing::processState(*pid) == 'T'; }));
  const auto reported = fractions.all().size();
  // This wait also gives a run that was not really paused a full second to report more progress.
  EXPECT_EQ(result.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
  EXPECT_EQ(fractions.all().size(), reported);
  pause.set(false);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // Throws here if the run failed after being resumed.
  result.get();
  EXPECT_EQ(fractions.all().back(), 1.0);
}

TEST(FfmpegService, ProbesRealMedia) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path());
  const FfmpegService service(locatorWith());

  const auto probe = service.probe(clip.string());
  EXPECT_EQ(probe.durationMs, 600);
  EXPECT_EQ(probe.sizeBytes, static_cast<int64_t>(std::filesystem::file_size(clip)));
  EXPECT_EQ(probe.width, 160);
  EXPECT_EQ(probe.height, 90);
  EXPECT_EQ(probe.fps, 25.0);
  EXPECT_EQ(probe.videoCodec, "h264");
  EXPECT_EQ(probe.audioCodec, "aac");
  EXPECT_EQ(probe.audioStreams, 1);
  EXPECT_EQ(probe.rotation, 0);
  EXPECT_FALSE(probe.isHdr());

  // FFmpeg 5.1 stores "rotate=90" as a display matrix that ffprobe reports
  // as rotation 90, which players turn by 270 degrees clockwise.
  EXPECT_EQ(service.probe(testing::makeRotatedCopy(clip).string()).rotation, 270);

  // The cover picture is stored as a video stream, but it must not make the file count as video,
  // so the video fields stay empty.
  const auto cover = service.probe(testing::makeCoverArtMp3(dir.path()).string());
  EXPECT_EQ(cover.width, std::nullopt);
  EXPECT_EQ(cover.height, std::nullopt);
  EXPECT_EQ(cover.fps, std::nullopt);
  EXPECT_EQ(cover.videoCodec, std::nullopt);
  EXPECT_EQ(cover.colorTransfer, std::nullopt);
  EXPECT_EQ(cover.audioCodec, "mp3");
  EXPECT_EQ(cover.rotation, 0);
  EXPECT_NEAR(static_cast<double>(cover.durationMs), 549, 5);

  EXPECT_THROW(service.probe((dir / "missing.mp4").string()), ProcessFailure);
}

TEST(FfmpegService, UnreadableOrHangingProbeFails) {
  // The fake ffprobe chooses its behaviour by the file name it is given. The one-second limit
  // keeps the hanging case short.
  const auto locator = locatorWith({{Tool::ffprobe, testing::fixturePath("bin/ffprobe").string()}});
  const FfmpegService service(locator, ProcessRunner(), std::chrono::seconds(1));
  for (const auto& [file, withDetails] :
       std::vector<std::pair<std::string, bool>>{{"list.mp4", false}, {"text.mp4", true}}) {
    try {
      service.probe(file);
      ADD_FAILURE() << file;
    } catch (const ProcessFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().invalidFfprobeOutput()) << file;
      // Both unreadable outputs give the same message, but only the one for text.mp4 comes with
      // details.
      EXPECT_EQ(failure.details().has_value(), withDetails) << file;
    }
  }
  try {
    service.probe("hang.mp4");
    ADD_FAILURE() << "no time-out";
  } catch (const ProcessFailure& failure) {
    EXPECT_THAT(failure.details().value_or(""), StartsWith("timed out after 1s"));
  }
}

TEST(FfmpegService, ExtractFrameScalesToTheHeightWithAnEvenWidth) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path()).string();
  const FfmpegService service(locatorWith());
  const auto small = (dir / "thumb.jpg").string();
  // Without a height the image is 360 high, so the 160×90 clip grows by 4 to a width of 640.
  service.extractFrame(clip, small, 300);
  const auto thumb = service.probe(small);
  EXPECT_EQ(thumb.height, 360);
  EXPECT_EQ(thumb.width, 640);

  const auto large = (dir / "cover.jpg").string();
  service.extractFrame(clip, large, 0, 1920);
  const auto cover = service.probe(large);
  EXPECT_EQ(cover.height, 1920);
  EXPECT_EQ(cover.width, 3414);  // 3413.3 rounded to an even number

  // A name with "%d" in it is written as it is, not as a frame number.
  // (ffprobe reads such a name as a pattern too: the file is checked as
  // bytes.)
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir.path()),
                                         std::filesystem::directory_iterator());
  for (const char* name : {"Top 10%d.jpg", "100%done.jpg", "a%%b%03d.jpg"}) {
    service.extractFrame(clip, (dir / name).string(), 0, 64);
    // FF D8 are the first two bytes of a JPEG file.
    EXPECT_EQ(testing::readFile(dir / name).substr(0, 2), "\xFF\xD8") << name;
  }
  // Exactly three new files: no numbered frame and no leftover part file beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            filesBefore + 3);

  // A failed grab leaves the existing image and no part file.
  const auto before = testing::readFile(large);
  // The source does not exist, so FFmpeg fails while a good image already stands at the target
  // path.
  EXPECT_THROW(service.extractFrame((dir / "missing.mp4").string(), large, 0), ProcessFailure);
  EXPECT_EQ(testing::readFile(large), before);
  EXPECT_FALSE(std::filesystem::exists(ffmpegPartPath(large)));
}

}  // namespace
}  // namespace tandrel
